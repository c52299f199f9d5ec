/*
 * Gathers what a message carries beyond its text and turns it into lines, notices and picture
 * paths. The line builders take their wording from MessageWording, and a part the message lacks
 * yields an absent or empty result that callers skip. present and notesUnder both rely on
 * serviceNote, so they agree on when a service is worth a mention. The content digest records
 * several of these lines, so their wording and order affect its value.
 */
#include "services/export/export_extras.h"

#include "models/exhibit_identity.h"
#include "models/message_wording.h"
#include "services/platform/image_utils.h"

#include <algorithm>

namespace ExportExtras {

std::optional<QString> replyLine(const Message &message)
{
    if (!message.replyTo)
        return std::nullopt;
    return ExhibitIdentity::visible(MessageWording::replyLine(*message.replyTo));
}

// The empty mark is passed on as an empty string without the "Service: " label, because callers
// test emptiness to decide whether there is a note.
QString serviceNote(const Message &message, const QString &conversationService)
{
    const QString mark = MessageWording::serviceMark(message.service, conversationService);
    return mark.isEmpty() ? QString() : QStringLiteral("Service: ") + ExhibitIdentity::visible(mark);
}

QStringList notesUnder(const Message &message, const QString &conversationService)
{
    QStringList notes;
    if (message.effect)
        notes.append(MessageWording::effectNote(*message.effect));
    if (const QString service = serviceNote(message, conversationService); !service.isEmpty())
        notes.append(service);
    if (!message.reactions.isEmpty())
        notes.append(ExhibitIdentity::visible(MessageWording::reactionsLine(message.reactions)));
    return notes;
}

// A single attachment does not count, since only a message with two or more lists its files
// separately.
bool present(const Message &message, const QString &conversationService)
{
    return message.kind != MessageKind::Text || !message.reactions.isEmpty() ||
           !message.strayReactions.isEmpty() || message.replyTo || message.effect || message.isVoice ||
           message.attachments.size() > 1 || !serviceNote(message, conversationService).isEmpty();
}

bool anyIn(const QList<Message> &messages, const QString &conversationService)
{
    return std::any_of(messages.begin(), messages.end(), [&conversationService](const Message &message) {
        return present(message, conversationService);
    });
}

QString strayNotice(const MessageReaction &reaction)
{
    return ExhibitIdentity::visible(MessageWording::strayReaction(reaction));
}

// For a given order only one side gives a result, so a writer can ask for both sides around each
// message without printing a reaction twice. Oldest first, before is empty and after gives a, b;
// newest first, before gives b, a and after is empty.
QList<MessageReaction> strays(const Message &message, bool newestFirst, Side side)
{
    if (newestFirst != (side == Side::before))
        return {};
    QList<MessageReaction> ordered = message.strayReactions;
    if (newestFirst)
        std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

// Two reactions under messages and one stray give "Reactions in this export: 3 — 2 shown under the
// messages they react to; 1 to messages not in this export, listed on their own."
std::optional<QString> reactionsStatement(const QList<Message> &messages)
{
    qsizetype folded = 0;
    qsizetype stray = 0;
    for (const Message &message : messages) {
        folded += message.reactions.size();
        stray += message.strayReactions.size();
    }
    if (folded == 0 && stray == 0)
        return std::nullopt;
    QString statement = QStringLiteral("Reactions in this export: %1 \u2014 %2 shown under the messages "
                                       "they react to")
                            .arg(folded + stray)
                            .arg(folded);
    if (stray > 0)
        statement += QStringLiteral("; %1 to messages not in this export, listed on their own").arg(stray);
    return statement + QLatin1Char('.');
}

QStringList picturePaths(const Message &message)
{
    QStringList paths;
    // The single path is a fallback: once attachments are listed it is ignored, even if none of
    // them is a picture. Both dereferences rely on isImagePath being false for an absent path.
    if (message.attachments.isEmpty()) {
        if (ImageUtils::isImagePath(message.attachmentPath))
            paths.append(*message.attachmentPath);
        return paths;
    }
    for (const MessageAttachment &attachment : message.attachments) {
        if (ImageUtils::isImagePath(attachment.path))
            paths.append(*attachment.path);
    }
    return paths;
}

// Uses the same fallback as picturePaths but counts every kind of attachment, so it can exceed the
// number of pictures.
qsizetype attachmentCount(const Message &message)
{
    if (message.attachments.isEmpty())
        return message.attachmentPath ? 1 : 0;
    return message.attachments.size();
}

} // namespace ExportExtras
