#pragma once

#include "models/message.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Link previews: attachments whose file name ends in ".pluginPayloadAttachment", a
// keyed-archive property list holding the link's address. Pure functions, safe on any
// thread (the payload is converted in process).
class SharedLink {
public:
    using OptionalText = std::optional<QString>;
    using Extractor = std::function<OptionalText(const QString &path)>;

    // False for a description listing several attachments (", ").
    static bool isSharedLinkAttachment(const OptionalText &description, const OptionalText &path);
    static bool describes(const Message &message);

    // The messages with sharedLinkUrl filled for every shared link; each distinct payload
    // path is read once per call. The same list when no message is a shared link.
    static QList<Message> resolve(QList<Message> messages, const Extractor &extract = extractUrl);

    // The address in a payload file; nothing for an empty path, a missing or unreadable
    // file, or a payload without an http(s) address.
    static OptionalText extractUrl(const QString &path);

    // The address in the XML form of a payload, "originalURL" before "URL", falling back
    // to the first string that is an http(s) address.
    static OptionalText urlFromPlistXml(const QByteArray &xml);
};
