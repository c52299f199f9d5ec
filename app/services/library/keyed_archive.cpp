#include "services/library/keyed_archive.h"

#include "services/index/xml_walk.h"
#include "services/library/plist_xml.h"

#include <QDebug>

#include <cstring>

using XmlWalk::KeyText;

namespace {

// References chain through at most this many string-object hops.
constexpr int kMaxDepth = 3;

bool named(pugi::xml_node element, const char *name)
{
    return std::strcmp(element.name(), name) == 0;
}

// The object table: the array that follows the key "$objects".
QList<pugi::xml_node> objectTable(const pugi::xml_document &document)
{
    pugi::xml_node table;
    XmlWalk::forEachElement(document, [&table](pugi::xml_node element) {
        if (!named(element, "key") || element.parent().type() != pugi::node_element)
            return true;
        const pugi::xml_node next = XmlWalk::nextElement(element);
        if (next && named(next, "array") && XmlWalk::innerText(element).trimmed() == QLatin1String("$objects"))
            table = next;
        return !table;
    });
    QList<pugi::xml_node> objects;
    for (pugi::xml_node object = table.first_child(); object; object = object.next_sibling()) {
        if (object.type() == pugi::node_element)
            objects.append(object);
    }
    return objects;
}

// A reference: an integer, or a dict whose "CF$UID" is an integer.
std::optional<qint64> indexOf(pugi::xml_node value)
{
    if (named(value, "dict"))
        value = XmlWalk::valueForKey(value, QStringLiteral("CF$UID"), KeyText::Trimmed);
    if (!named(value, "integer"))
        return std::nullopt;
    bool ok = false;
    const qint64 index = XmlWalk::innerText(value).trimmed().toLongLong(&ok);
    return ok ? std::optional(index) : std::nullopt;
}

std::optional<QString> textAt(const QList<pugi::xml_node> &table, std::optional<qint64> index, int depth)
{
    if (!index || depth > kMaxDepth || *index < 0 || *index >= table.size())
        return std::nullopt;
    const pugi::xml_node object = table.at(*index);
    if (named(object, "string"))
        return XmlWalk::innerText(object).trimmed();
    if (!named(object, "dict"))
        return std::nullopt;
    for (const QString &key : {QStringLiteral("NS.string"), QStringLiteral("NS.relative"), QStringLiteral("NS.base")}) {
        const pugi::xml_node value = XmlWalk::valueForKey(object, key, KeyText::Trimmed);
        if (named(value, "string"))
            return XmlWalk::innerText(value).trimmed();
        if (const auto text = textAt(table, indexOf(value), depth + 1))
            return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<KeyedArchive> KeyedArchive::fromXml(const QByteArray &xml)
{
    KeyedArchive archive;
    archive.document_ = std::make_shared<pugi::xml_document>();
    QString error;
    if (!XmlWalk::parse(*archive.document_, xml, error)) {
        qWarning().noquote() << "KeyedArchive: could not read the property list:" << error;
        return std::nullopt;
    }
    archive.table_ = objectTable(*archive.document_);
    return archive;
}

std::optional<KeyedArchive> KeyedArchive::fromBytes(const QByteArray &bytes)
{
    const std::optional<QByteArray> xml = PlistXml::fromBytes(bytes);
    return xml ? fromXml(*xml) : std::nullopt;
}

namespace {

QList<pugi::xml_node> elementsOf(pugi::xml_node array)
{
    QList<pugi::xml_node> elements;
    for (pugi::xml_node element = array.first_child(); element; element = element.next_sibling()) {
        if (element.type() == pugi::node_element)
            elements.append(element);
    }
    return elements;
}

std::optional<QString> valueText(const QList<pugi::xml_node> &table, pugi::xml_node value)
{
    return named(value, "string") ? XmlWalk::innerText(value).trimmed() : textAt(table, indexOf(value), 0);
}

// The value under the key in an object: a key of its own, or an archived dictionary's
// entry (NS.keys and NS.objects, references in the same order).
std::optional<QString> entryOf(const QList<pugi::xml_node> &table, pugi::xml_node object, const QString &key)
{
    if (const pugi::xml_node value = XmlWalk::valueForKey(object, key, KeyText::Trimmed))
        return valueText(table, value);
    const QList<pugi::xml_node> keys =
        elementsOf(XmlWalk::valueForKey(object, QStringLiteral("NS.keys"), KeyText::Trimmed));
    const QList<pugi::xml_node> values =
        elementsOf(XmlWalk::valueForKey(object, QStringLiteral("NS.objects"), KeyText::Trimmed));
    for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i) {
        if (valueText(table, keys.at(i)) == key)
            return valueText(table, values.at(i));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> KeyedArchive::text(const QString &key, const Accept &accept) const
{
    for (const pugi::xml_node object : table_) {
        if (!named(object, "dict"))
            continue;
        const std::optional<QString> text = entryOf(table_, object, key);
        if (text && (!accept || accept(*text)))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> KeyedArchive::anyString(const Accept &accept) const
{
    std::optional<QString> found;
    XmlWalk::forEachElement(*document_, [&found, &accept](pugi::xml_node element) {
        if (!named(element, "string"))
            return true;
        const QString text = XmlWalk::innerText(element).trimmed();
        if (accept(text))
            found = text;
        return !found;
    });
    return found;
}
