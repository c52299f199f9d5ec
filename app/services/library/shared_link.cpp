/*
 * Recognises link previews by file name and finds the address inside their payload files.
 * resolve() passes each link's path to the extractor, by default extractUrl(), which reads the
 * file, has PlistXml convert it and leaves the search for the address to urlFromPlistXml(). A
 * payload that cannot be read or converted gives no address rather than an error.
 */
#include "services/library/shared_link.h"

#include "services/library/keyed_archive.h"
#include "services/library/plist_xml.h"

#include <QDebug>
#include <QFile>
#include <QHash>


namespace {

const QLatin1String kPayloadSuffix(".pluginpayloadattachment");

bool isWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"));
}

} // namespace

bool SharedLink::isSharedLinkAttachment(const OptionalText &description, const OptionalText &path)
{
    // The listing separator is looked for in the description alone, so a path containing ", " does
    // not matter.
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
    // Holds failures too: a path without an address is stored as absent, so it is not read again
    // in this call.
    QHash<QString, OptionalText> urlByPath;
    // Only the links are touched, so a list without any is never copied.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!describes(messages.at(i)))
            continue;
        Message &message = messages[i];
        // A link without a file has no source for its address, so a value from before is cleared.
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
    // A missing file returns quietly, while one that exists but cannot be opened is logged.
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
    const std::optional<KeyedArchive> archive = KeyedArchive::fromXml(xml);
    if (!archive)
        return std::nullopt;
    for (const QString &key : {QStringLiteral("originalURL"), QStringLiteral("URL")}) {
        if (OptionalText address = archive->text(key, isWebAddress))
            return address;
    }
    return archive->anyString(isWebAddress);
}
