#include "chatdb/plist_builder.h"

#include "chatdb/typedstream_writer.h"

#include <plist/plist.h>

#include <QDateTime>

#include <memory>
#include <utility>

namespace chatdb {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

plist_t string(const QString &text)
{
    return plist_new_string(text.toUtf8().constData());
}

plist_t data(const QByteArray &bytes)
{
    return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
}

void set(plist_t dict, const char *key, plist_t value)
{
    plist_dict_set_item(dict, key, value);
}

plist_t indexArray(std::initializer_list<uint64_t> values)
{
    plist_t array = plist_new_array();
    for (uint64_t value : values)
        plist_array_append_item(array, plist_new_uint(value));
    return array;
}

// "otr": the original text range of part 0.
plist_t originalTextRange(qsizetype utf16Length)
{
    plist_t range = plist_new_dict();
    set(range, "lo", plist_new_uint(0));
    set(range, "le", plist_new_uint(uint64_t(utf16Length)));
    plist_t otr = plist_new_dict();
    set(otr, "0", range);
    return otr;
}

QByteArray toBinary(plist_t root)
{
    PlistPtr owner(root);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return result;
}

// Builds the "$objects" table of a keyed archive; references are CF$UID values.
class ObjectTable {
public:
    ObjectTable() : objects_(plist_new_array())
    {
        plist_array_append_item(objects_, plist_new_string("$null"));
    }

    uint64_t add(plist_t object)
    {
        plist_array_append_item(objects_, object);
        return plist_array_get_size(objects_) - 1;
    }

    // Reserves a slot so that an object may refer to objects added after it.
    uint64_t reserve() { return add(plist_new_bool(0)); }
    void fill(uint64_t slot, plist_t object) { plist_array_set_item(objects_, object, uint32_t(slot)); }

    uint64_t addClass(const char *name, std::initializer_list<const char *> chain)
    {
        plist_t classes = plist_new_array();
        for (const char *entry : chain)
            plist_array_append_item(classes, plist_new_string(entry));
        plist_t object = plist_new_dict();
        set(object, "$classname", plist_new_string(name));
        set(object, "$classes", classes);
        return add(object);
    }

    plist_t release() { return std::exchange(objects_, nullptr); }

private:
    plist_t objects_;
};

// An NSURL whose NS.relative reaches the address through `hops` further NSURL objects.
uint64_t addUrl(ObjectTable &table, uint64_t urlClass, const QString &address, int hops)
{
    const uint64_t slot = table.reserve();
    const uint64_t relative =
        hops > 0 ? addUrl(table, urlClass, address, hops - 1) : table.add(string(address));
    plist_t url = plist_new_dict();
    set(url, "NS.base", plist_new_uid(0));
    set(url, "NS.relative", plist_new_uid(relative));
    set(url, "$class", plist_new_uid(urlClass));
    table.fill(slot, url);
    return slot;
}

// The archive around an object table: $top's root is the object in rootSlot.
QByteArray keyedArchive(ObjectTable &table, uint64_t rootSlot)
{
    plist_t top = plist_new_dict();
    set(top, "root", plist_new_uid(rootSlot));
    plist_t archive = plist_new_dict();
    set(archive, "$version", plist_new_uint(100000));
    set(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    set(archive, "$top", top);
    set(archive, "$objects", table.release());
    return toBinary(archive);
}

} // namespace

QByteArray editedSummaryInfo(const QList<EditVersion> &versions)
{
    plist_t list = plist_new_array();
    for (const EditVersion &version : versions) {
        plist_t entry = plist_new_dict();
        set(entry, "d", plist_new_real(version.seconds));
        set(entry, "t", data(attributedBody(version.text)));
        set(entry, "bcg", string(version.balloonGuid));
        plist_array_append_item(list, entry);
    }
    plist_t parts = plist_new_dict();
    set(parts, "0", list);

    plist_t root = plist_new_dict();
    set(root, "ec", parts);
    set(root, "ep", indexArray({0}));
    set(root, "rp", indexArray({}));
    set(root, "otr", originalTextRange(versions.isEmpty() ? 0 : versions.first().text.size()));
    return toBinary(root);
}

QByteArray unsentSummaryInfo(qsizetype utf16Length)
{
    plist_t root = plist_new_dict();
    set(root, "ec", plist_new_dict());
    set(root, "ep", indexArray({}));
    set(root, "rp", indexArray({0}));
    set(root, "otr", originalTextRange(utf16Length));
    return toBinary(root);
}

QByteArray sharedLinkArchive(const LinkPreview &preview)
{
    ObjectTable table;
    const uint64_t rootSlot = table.reserve();
    const uint64_t metadataSlot = table.reserve();
    const uint64_t urlClass = table.addClass("NSURL", {"NSURL", "NSObject"});

    plist_t metadata = plist_new_dict();
    auto addAddress = [&](const char *key, const std::optional<QString> &address) {
        if (address)
            set(metadata, key, plist_new_uid(addUrl(table, urlClass, *address, preview.relativeHops)));
    };
    if (preview.urlFirst) {
        addAddress("URL", preview.url);
        addAddress("originalURL", preview.originalUrl);
    } else {
        addAddress("originalURL", preview.originalUrl);
        addAddress("URL", preview.url);
    }
    set(metadata, "title", plist_new_uid(table.add(string(preview.title))));
    set(metadata, "siteName", plist_new_uid(table.add(string(preview.siteName))));
    set(metadata, "version", plist_new_uint(1));
    set(metadata, "$class", plist_new_uid(table.addClass("LPLinkMetadata", {"LPLinkMetadata", "NSObject"})));
    table.fill(metadataSlot, metadata);

    plist_t root = plist_new_dict();
    set(root, "richLinkMetadata", plist_new_uid(metadataSlot));
    set(root, "$class", plist_new_uid(table.addClass("RichLink", {"RichLink", "NSObject"})));
    table.fill(rootSlot, root);

    return keyedArchive(table, rootSlot);
}

QByteArray appMessageArchive(const AppPayload &payload)
{
    ObjectTable table;
    const uint64_t rootSlot = table.reserve();
    plist_t keys = plist_new_array();
    plist_t values = plist_new_array();
    for (const auto &[key, value] : {std::pair{"caption", &payload.caption},
                                     std::pair{"ldtext", &payload.ldtext}, std::pair{"URL", &payload.url}}) {
        plist_array_append_item(keys, plist_new_uid(table.add(plist_new_string(key))));
        plist_array_append_item(values, plist_new_uid(table.add(string(*value))));
    }
    plist_t root = plist_new_dict();
    set(root, "NS.keys", keys);
    set(root, "NS.objects", values);
    set(root, "$class", plist_new_uid(table.addClass("NSDictionary", {"NSDictionary", "NSObject"})));
    table.fill(rootSlot, root);
    return keyedArchive(table, rootSlot);
}

QByteArray backupFileArchive(const BackupFileArchive &file)
{
    ObjectTable table;
    const uint64_t rootSlot = table.reserve();
    plist_t record = plist_new_dict();
    set(record, "RelativePath", plist_new_uid(table.add(string(file.relativePath))));
    set(record, "Size", plist_new_uint(uint64_t(file.size)));
    set(record, "ProtectionClass", plist_new_uint(file.protectionClass));
    set(record, "Flags", plist_new_uint(0));
    set(record, "Mode", plist_new_uint(0100644));
    set(record, "LastModified", plist_new_uint(uint64_t(file.lastModified)));
    set(record, "Birth", plist_new_uint(uint64_t(file.lastModified)));
    set(record, "LastStatusChange", plist_new_uint(uint64_t(file.lastModified)));
    set(record, "UserID", plist_new_uint(501));
    set(record, "GroupID", plist_new_uint(501));
    set(record, "InodeNumber", plist_new_uint(0));
    if (file.encryptionKey) {
        // NSMutableData archives as a dictionary holding its bytes in NS.data.
        plist_t key = plist_new_dict();
        set(key, "NS.data", data(*file.encryptionKey));
        set(key, "$class", plist_new_uid(table.addClass("NSMutableData", {"NSMutableData", "NSData", "NSObject"})));
        set(record, "EncryptionKey", plist_new_uid(table.add(key)));
    }
    set(record, "$class", plist_new_uid(table.addClass("MBFile", {"MBFile", "NSObject"})));
    table.fill(rootSlot, record);

    return keyedArchive(table, rootSlot);
}

namespace {

plist_t plistValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return data(value.toByteArray());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::QDateTime: {
        // libplist dates count from 2001-01-01 UTC.
        constexpr qint64 kFrom1970To2001 = 978307200;
        const qint64 seconds = value.toDateTime().toSecsSinceEpoch() - kFrom1970To2001;
        return plist_new_date(int32_t(seconds), 0);
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            set(dict, entry.key().toUtf8().constData(), plistValue(entry.value()));
        return dict;
    }
    default:
        return string(value.toString());
    }
}

} // namespace

QByteArray binaryPlist(const QVariantMap &values)
{
    return toBinary(plistValue(values));
}

} // namespace chatdb
