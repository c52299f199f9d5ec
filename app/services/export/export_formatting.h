#pragma once

#include "models/message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The words every export format and the content digest use for a message, a date
// filter, the time zone and the digest, so that a message reads the same in each.
// Pure functions, safe on any thread (the zone name is read once per process).
class ExportFormatting {
public:
    // "messages_" + name with every character but ASCII letters, digits and "_"
    // made "_", the range, "." + extension.
    static QString suggestedFileName(const QString &conversationName, const std::optional<QDateTime> &end,
                                     const QString &extension, const std::optional<QDateTime> &start);

    // Local time as "yyyy-MM-dd HH:mm:ss".
    static QString exhibitTimestamp(const QDateTime &dateTime);
    // "MMM d, yyyy", the date filter's and the PDF's date pattern.
    static QString filterDate(const QDateTime &dateTime);

    static QString editedSuffix(const Message &message);
    static QString unsentMarker(const Message &message);
    // The message body as every format shows it, a group event's or an app card's in
    // the window's wording; with attachmentRenderedSeparately the pictures stand for
    // the attachment description.
    static QString contentFor(const Message &message, bool attachmentRenderedSeparately = false);
    // The attachments as described by the library; a voice message by its label.
    static std::optional<QString> attachmentDescription(const Message &message);
    static std::optional<QString> editHistoryNote(const Message &message);

    // "Me", or the sender's name and address, the conversation's when the message
    // names none.
    static QString senderLabel(const Message &message, const std::optional<QString> &handleId,
                               const QString &conversationName);

    // Two lines: the grouped digest and what it covers.
    static QString contentHashNote(const QString &hexDigest);
    static std::optional<QString> dateFilterNote(const std::optional<QDateTime> &start,
                                                 const std::optional<QDateTime> &end);
    static QString timeZoneNote();
    static QString zoneName();
    // The zone after "zoneinfo/" in the target of /etc/localtime, or "".
    static QString zoneFromLocaltimeLink(const QString &linkTarget);

    static bool anyRenderableImage(const QList<Message> &messages);
};
