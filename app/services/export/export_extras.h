#pragma once

#include "models/message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What every export adds to a message beyond its text, in the window's wording: the
// quoted original of a reply, the send effect, a service other than the
// conversation's, the reactions standing on it, and its pictures. A conversation with
// none of these exports as it always did. Pure; safe on any thread.
namespace ExportExtras {

// "↳ reply to Me: “spaced out”" for a reply.
std::optional<QString> replyLine(const Message &message);

// The lines under a message after its text, in order: the effect, the service where
// it differs from the conversation's, the reactions.
QStringList notesUnder(const Message &message, const QString &conversationService);

// A service other than the conversation's: "Service: SMS"; empty otherwise.
QString serviceNote(const Message &message, const QString &conversationService);

// Whether the message has anything above to show, or is a notice or an app card.
bool present(const Message &message, const QString &conversationService);
bool anyIn(const QList<Message> &messages, const QString &conversationService);

// A reaction to a message not shown, as its notice: "Mom: Loved “spaced out”".
QString strayNotice(const MessageReaction &reaction);

// The reactions to messages not shown that a document writes before or after a
// message, in its order: they were given after the message, so they follow it oldest
// first and precede it, latest first, newest first.
enum class Side { before, after };
QList<MessageReaction> strays(const Message &message, bool newestFirst, Side side);

// "Reactions in this export: 3 — shown under the messages they react to; …"; absent
// when no message has a reaction.
std::optional<QString> reactionsStatement(const QList<Message> &messages);

// The paths of the message's pictures in order: every attachment that is a picture, or
// the one path of a message that lists no attachments.
QStringList picturePaths(const Message &message);
// How many attachments the message holds, one when it only has a path.
qsizetype attachmentCount(const Message &message);

} // namespace ExportExtras
