#include "services/backup/backup_plist.h"

#include <QFile>

#include <plist/plist.h>

namespace {

constexpr qint64 kFrom1970To2001 = 978307200;

QByteArray bytesOf(plist_t value)
{
    uint64_t length = 0;
    const char *bytes = plist_get_data_ptr(value, &length);
    return QByteArray(bytes, qsizetype(length));
}

} // namespace

struct BackupPlist::Tree {
    explicit Tree(plist_t root) : root(root) {}
    ~Tree() { plist_free(root); }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    plist_t root;
};

std::optional<BackupPlist> BackupPlist::parse(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist"))
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    auto tree = std::make_shared<Tree>(root);
    if (plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    return BackupPlist(std::move(tree), root);
}

std::optional<BackupPlist> BackupPlist::read(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(input.readAll());
}

void *BackupPlist::item(const char *key, int type) const
{
    plist_t value = plist_dict_get_item(node_, key);
    return value && plist_get_node_type(value) == plist_type(type) ? value : nullptr;
}

std::optional<QByteArray> BackupPlist::data(const char *key) const
{
    plist_t value = item(key, PLIST_DATA);
    if (!value)
        return std::nullopt;
    return bytesOf(value);
}

std::optional<bool> BackupPlist::boolean(const char *key) const
{
    plist_t value = item(key, PLIST_BOOLEAN);
    if (!value)
        return std::nullopt;
    uint8_t flag = 0;
    plist_get_bool_val(value, &flag);
    return flag != 0;
}

std::optional<QString> BackupPlist::text(const char *key) const
{
    plist_t value = item(key, PLIST_STRING);
    if (!value)
        return std::nullopt;
    uint64_t length = 0;
    const char *chars = plist_get_string_ptr(value, &length);
    return QString::fromUtf8(chars, qsizetype(length));
}

std::optional<QDateTime> BackupPlist::date(const char *key) const
{
    plist_t value = item(key, PLIST_DATE);
    if (!value)
        return std::nullopt;
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(value, &seconds, &micros);
    return QDateTime::fromSecsSinceEpoch(qint64(seconds) + kFrom1970To2001, Qt::UTC);
}

std::optional<BackupPlist> BackupPlist::dict(const char *key) const
{
    plist_t value = item(key, PLIST_DICT);
    if (!value)
        return std::nullopt;
    return BackupPlist(tree_, value);
}

std::optional<BackupPlist::FileRecord> BackupPlist::fileRecord(const QByteArray &archive)
{
    const std::optional<BackupPlist> plist = parse(archive);
    if (!plist)
        return std::nullopt;
    plist_t objects = plist->item("$objects", PLIST_ARRAY);
    const std::optional<BackupPlist> top = plist->dict("$top");
    // An object reference is a UID into $objects.
    const auto object = [objects](plist_t reference) -> plist_t {
        if (!reference || plist_get_node_type(reference) != PLIST_UID)
            return nullptr;
        uint64_t index = 0;
        plist_get_uid_val(reference, &index);
        return index < plist_array_get_size(objects) ? plist_array_get_item(objects, uint32_t(index)) : nullptr;
    };
    if (!objects || !top)
        return std::nullopt;
    plist_t root = object(plist_dict_get_item(top->node_, "root"));
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    const BackupPlist record(plist->tree_, root);
    plist_t size = record.item("Size", PLIST_UINT);
    if (!size)
        return std::nullopt;
    FileRecord result;
    uint64_t bytes = 0;
    plist_get_uint_val(size, &bytes);
    result.size = qint64(bytes);
    plist_t key = object(plist_dict_get_item(root, "EncryptionKey"));
    if (key && plist_get_node_type(key) == PLIST_DICT)
        result.encryptionKey = BackupPlist(plist->tree_, key).data("NS.data");
    else if (key && plist_get_node_type(key) == PLIST_DATA)
        result.encryptionKey = bytesOf(key);
    return result;
}
