#include "services/library/shared_link.h"

#include "services/library/plist_xml.h"
#include "services/index/xml_walk.h"

#include <QDebug>
#include <QFile>
#include <QHash>

#include <cstring>

using XmlWalk::KeyText;

namespace {

const QLatin1String kPayloadSuffix(".pluginpayloadattachment");

// References chain through at most this many NS.relative / NS.base hops.
constexpr int kMaxDepth = 3;

bool isWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"));
}

bool named(pugi::xml_node element, const char *name)
{
    return std::strcmp(element.name(), name) == 0;
}

// The object table of a keyed archive: the array that follows the key "$objects".
QList<pugi::xml_node> objectTable(const pugi::xml_document &document)
{
    pugi::xml_node table;
    XmlWalk::forEachElement(document, [&table](pugi::xml_node element) {
        if (!named(element, "key") || element.parent().type() != pugi::node_element)
            return true;
        const pugi::xml_node next = XmlWalk::nextElement(element);
        if (next && named(next, "array") &&
            XmlWalk::innerText(element).trimmed() == QLatin1String("$objects"))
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

SharedLink::OptionalText textAt(const QList<pugi::xml_node> &table, std::optional<qint64> index, int depth)
{
    if (!index || depth > kMaxDepth || *index < 0 || *index >= table.size())
        return std::nullopt;
    const pugi::xml_node object = table.at(*index);
    if (named(object, "string"))
        return XmlWalk::innerText(object).trimmed();
    if (!named(object, "dict"))
        return std::nullopt;
    for (const QString &key : {QStringLiteral("NS.relative"), QStringLiteral("NS.base")}) {
        const pugi::xml_node value = XmlWalk::valueForKey(object, key, KeyText::Trimmed);
        if (const auto text = textAt(table, indexOf(value), depth + 1))
            return text;
    }
    return std::nullopt;
}

SharedLink::OptionalText addressByReference(const QList<pugi::xml_node> &table)
{
    for (const QString &key : {QStringLiteral("originalURL"), QStringLiteral("URL")}) {
        for (const pugi::xml_node object : table) {
            if (!named(object, "dict"))
                continue;
            const pugi::xml_node value = XmlWalk::valueForKey(object, key, KeyText::Trimmed);
            const SharedLink::OptionalText text = textAt(table, indexOf(value), 0);
            if (text && isWebAddress(*text))
                return text;
        }
    }
    return std::nullopt;
}

SharedLink::OptionalText firstAddressString(const pugi::xml_document &document)
{
    SharedLink::OptionalText address;
    XmlWalk::forEachElement(document, [&address](pugi::xml_node element) {
        if (!named(element, "string"))
            return true;
        const QString text = XmlWalk::innerText(element).trimmed();
        if (isWebAddress(text))
            address = text;
        return !address;
    });
    return address;
}

} // namespace

bool SharedLink::isSharedLinkAttachment(const OptionalText &description, const OptionalText &path)
{
    if (!description || description->contains(QLatin1String(", ")))
        return false;
    if (description->endsWith(kPayloadSuffix, Qt::CaseInsensitive))
        return true;
    return path && path->endsWith(kPayloadSuffix, Qt::CaseInsensitive);
}

bool SharedLink::describes(const Message &message)
{
    return isSharedLinkAttachment(message.attachmentInfo, message.attachmentPath);
}

QList<Message> SharedLink::resolve(QList<Message> messages, const Extractor &extract)
{
    QHash<QString, OptionalText> urlByPath;
    // Only the links are touched, so a list without any is never copied.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!describes(messages.at(i)))
            continue;
        Message &message = messages[i];
        if (!message.attachmentPath) {
            message.sharedLinkUrl = std::nullopt;
            continue;
        }
        const QString &path = *message.attachmentPath;
        if (!urlByPath.contains(path))
            urlByPath.insert(path, extract(path));
        message.sharedLinkUrl = urlByPath.value(path);
    }
    return messages;
}

SharedLink::OptionalText SharedLink::extractUrl(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "SharedLink: could not read the shared link payload:" << file.errorString();
        return std::nullopt;
    }
    const std::optional<QByteArray> xml = PlistXml::fromBytes(file.readAll());
    if (!xml)
        return std::nullopt;
    return urlFromPlistXml(*xml);
}

SharedLink::OptionalText SharedLink::urlFromPlistXml(const QByteArray &xml)
{
    pugi::xml_document document;
    QString error;
    if (!XmlWalk::parse(document, xml, error)) {
        qWarning().noquote() << "SharedLink: could not read the payload plist:" << error;
        return std::nullopt;
    }
    if (OptionalText address = addressByReference(objectTable(document)))
        return address;
    return firstAddressString(document);
}
