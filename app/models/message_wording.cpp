/*
 * Turns message records into the English phrases shown for them: people, reactions, attachments,
 * replies, group events, app cards, effects and voice recordings. The functions keep no state and
 * build on each other: personName supplies names for reactions and replies, reactionSymbol feeds
 * both the chips and the text lists, and groupEventText picks the actor first and then hands
 * member and picture events to helpers. Unknown codes get a general wording rather than an empty
 * text.
 */
#include "models/message_wording.h"

#include <QStringList>

#include <algorithm>

#include <array>
#include <utility>

namespace MessageWording {

namespace {

const QString kQuoteOpen = QStringLiteral("\u201C");
const QString kQuoteClose = QStringLiteral("\u201D");

QString quoted(const QString &text)
{
    return kQuoteOpen + text + kQuoteClose;
}

// The one who made a group event: "You" for the owner.
QString actorOf(const Message &message)
{
    if (message.isFromMe)
        return QStringLiteral("You");
    // An empty name counts as absent, so the address is tried next.
    if (message.senderName && !message.senderName->isEmpty())
        return *message.senderName;
    if (message.senderHandle && !message.senderHandle->isEmpty())
        return *message.senderHandle;
    return QStringLiteral("Someone");
}

// The one an event was done to: "you" for the owner.
QString objectName(const std::optional<MessagePerson> &person)
{
    if (!person)
        return QStringLiteral("someone");
    // The owner is "you" in mid-sentence here, while personName would give "Me".
    return person->isMe ? QStringLiteral("you") : personName(*person);
}

QString unknownEvent(const QString &actor, const GroupEvent &event)
{
    return QStringLiteral("%1 changed the conversation (an event of type %2, action %3)")
        .arg(actor)
        .arg(event.itemType)
        .arg(event.actionType);
}

QString memberEvent(const Message &message, const GroupEvent &event, const QString &actor)
{
    // Someone else "adding" their own handle is read as a number change. This test must come
    // before the plain add below, which would otherwise say that a person added themselves.
    if (event.actionType == 0 && event.other && !event.other->isMe && !message.isFromMe &&
        message.senderHandle && event.other->handle == *message.senderHandle)
        return actor + QStringLiteral(" changed their number");
    if (event.actionType == 0)
        return actor + QStringLiteral(" added ") + objectName(event.other);
    if (event.actionType == 1)
        return actor + QStringLiteral(" removed ") + objectName(event.other) +
               QStringLiteral(" from the conversation");
    return unknownEvent(actor, event);
}

QString pictureEvent(const GroupEvent &event, const QString &actor)
{
    // Leaving the conversation arrives under the same item type as photo and background changes,
    // so only the action tells them apart.
    switch (event.actionType) {
    case 0:
        return actor + QStringLiteral(" left the conversation");
    case 1:
    case 3:
        return actor + QStringLiteral(" changed the group photo");
    case 2:
        return actor + QStringLiteral(" removed the group photo");
    case 4:
    case 7:
        return actor + QStringLiteral(" changed the background");
    case 6:
        return actor + QStringLiteral(" removed the background");
    default:
        return unknownEvent(actor, event);
    }
}

} // namespace

QString personName(const MessagePerson &person)
{
    if (person.isMe)
        return QStringLiteral("Me");
    if (!person.name.isEmpty())
        return person.name;
    if (!person.handle.isEmpty())
        return person.handle;
    return QStringLiteral("Someone");
}

QString reactionEmoji(int type, const QString &chosenEmoji)
{
    static const std::array<QString, 6> classic{
        QStringLiteral("\u2764\uFE0F"),     QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44E"),
        QStringLiteral("\U0001F602"),       QStringLiteral("\u203C\uFE0F"), QStringLiteral("\u2753")};
    // Types 3000 to 3999 are mapped onto their counterparts 1000 lower: 3001 becomes 2001, which
    // picks index 1, the thumbs up. The order of the classic array therefore has to follow the
    // type numbers.
    const int base = type >= 3000 && type < 4000 ? type - 1000 : type;
    if (base >= 2000 && base <= 2005)
        return classic[size_t(base - 2000)];
    if (base == 2006)
        return chosenEmoji;
    // Stickers, votes and unknown types have no emoji; reactionSymbol finds a word for them.
    return {};
}

QString reactionSymbol(const MessageReaction &reaction)
{
    // The type is tested before the emoji, so votes and stickers keep their word even if an emoji
    // is set.
    if (reaction.type == 4000)
        return QStringLiteral("Vote");
    if (reaction.type == 1000 || reaction.type == 2007)
        return QStringLiteral("Sticker");
    if (!reaction.emoji.isEmpty())
        return reaction.emoji;
    return QStringLiteral("Reaction");
}

QList<ReactionChip> chips(const QList<MessageReaction> &reactions)
{
    QList<ReactionChip> grouped;
    for (const MessageReaction &reaction : reactions) {
        const QString symbol = reactionSymbol(reaction);
        // Chips keep the order in which symbols first appear, and senders the order of their
        // reactions. A heart from Me, a thumbs up from Mom and a heart from Jordan give two chips,
        // the first with two senders. A sender who placed two stickers is listed twice.
        auto chip = std::find_if(grouped.begin(), grouped.end(),
                                 [&symbol](const ReactionChip &each) { return each.symbol == symbol; });
        if (chip == grouped.end())
            grouped.append({symbol, {reaction.sender}});
        else
            chip->senders.append(reaction.sender);
    }
    return grouped;
}

QString reactionsList(const QList<MessageReaction> &reactions)
{
    QStringList entries;
    for (const MessageReaction &reaction : reactions)
        entries.append(reactionSymbol(reaction) + QLatin1Char(' ') + personName(reaction.sender));
    return entries.join(QStringLiteral(", "));
}

QString attachmentEntry(const std::optional<QString> &mimeType, const std::optional<QString> &name)
{
    const QString type = mimeType.value_or(QString());
    // Only presence is tested here, so a name that is present but empty gives "Image: ".
    const auto labelled = [&name](const char *kind, const char *nameless) {
        return name ? QLatin1String(kind) + QStringLiteral(": ") + *name : QString::fromLatin1(nameless);
    };
    // "image/png" with "a.png" gives "Image: a.png". An absent type becomes an empty string,
    // matches no prefix and ends as "File: a.png", or as "Attachment" without a name.
    if (type.startsWith(QLatin1String("image/")))
        return labelled("Image", "Image");
    if (type.startsWith(QLatin1String("video/")))
        return labelled("Video", "Video");
    if (type.startsWith(QLatin1String("audio/")))
        return labelled("Audio", "Audio");
    return labelled("File", "Attachment");
}

QString attachmentEntry(const MessageAttachment &attachment)
{
    // An empty name is turned into an absent one, so the label stands alone without a dangling
    // colon.
    return attachmentEntry(attachment.mimeType,
                           attachment.name.isEmpty() ? std::nullopt : std::optional<QString>(attachment.name));
}

QString reactionsLine(const QList<MessageReaction> &reactions)
{
    // The label is written even for an empty list.
    return QStringLiteral("Reactions: ") + reactionsList(reactions);
}

QString strayReaction(const MessageReaction &reaction)
{
    const QString sender = personName(reaction.sender);
    // The stored wording wins when it is not blank, because it can describe the message that is
    // not shown.
    if (reaction.storedText && !reaction.storedText->trimmed().isEmpty())
        return sender + QStringLiteral(" reacted to a message not shown: ") + *reaction.storedText;
    const QString symbol = reactionSymbol(reaction);
    if (reaction.type == 4000)
        return sender + QStringLiteral(" voted in a poll that is not shown");
    // Comparing the symbol covers both sticker types, 1000 and 2007.
    if (symbol == QLatin1String("Sticker"))
        return sender + QStringLiteral(" placed a sticker on a message not shown");
    return sender + QStringLiteral(" reacted ") + symbol + QStringLiteral(" to a message not shown");
}

QString replyLine(const ReplyQuote &reply)
{
    // Without a row id the sender and first line are ignored, even if they are filled in.
    if (!reply.rowid)
        return QStringLiteral("\u21B3 reply to a message that is no longer in the library");
    return QStringLiteral("\u21B3 reply to ") + personName(reply.sender) + QStringLiteral(": ") +
           quoted(reply.firstLine);
}

QString groupEventText(const Message &message)
{
    const QString actor = actorOf(message);
    // A message without an event gets the default one, whose item type 0 ends in the unknown
    // wording with type 0 and action 0.
    const GroupEvent event = message.groupEvent.value_or(GroupEvent{});
    switch (event.itemType) {
    case 1:
        return memberEvent(message, event, actor);
    case 2:
        // An absent title and an empty one both read as the name being removed.
        return event.title && !event.title->isEmpty()
                   ? actor + QStringLiteral(" named the conversation ") + quoted(*event.title)
                   : actor + QStringLiteral(" removed the conversation's name");
    case 3:
        return pictureEvent(event, actor);
    case 4:
        if (event.shareStatus == 0)
            return actor + QStringLiteral(" started sharing their location");
        if (event.shareStatus == 1)
            return actor + QStringLiteral(" stopped sharing their location");
        return unknownEvent(actor, event);
    case 5:
        return actor + QStringLiteral(" kept an audio or video message");
    case 6:
        return actor + QStringLiteral(" started FaceTime or SharePlay");
    default:
        return unknownEvent(actor, event);
    }
}

QString appCardText(const AppCard &card)
{
    if (card.caption.isEmpty())
        return card.appName;
    return card.appName + QStringLiteral(" \u00B7 ") + card.caption;
}

QString effectNote(const QString &effectId)
{
    static const std::array<std::pair<const char *, const char *>, 13> names{{
        {"expressivesend.impact", "Slam"},
        {"expressivesend.loud", "Loud"},
        {"expressivesend.gentle", "Gentle"},
        {"expressivesend.invisibleink", "Invisible Ink"},
        {"CKConfettiEffect", "Confetti"},
        {"CKEchoEffect", "Echo"},
        {"CKFireworksEffect", "Fireworks"},
        {"CKHappyBirthdayEffect", "Balloons"},
        {"CKHeartEffect", "Love"},
        {"CKLasersEffect", "Lasers"},
        {"CKShootingStarEffect", "Shooting Star"},
        {"CKSparklesEffect", "Celebration"},
        {"CKSpotlightEffect", "Spotlight"},
    }};
    // Matching the end lets a stored identifier carry a prefix:
    // "com.apple.MobileSMS.expressivesend.impact" gives "Sent with Slam". An identifier that
    // matches no entry, even an empty one, still gets the general note.
    for (const auto &[suffix, name] : names) {
        if (effectId.endsWith(QLatin1String(suffix)))
            return QStringLiteral("Sent with ") + QLatin1String(name);
    }
    return QStringLiteral("Sent with an effect");
}

QString voiceLabel(const std::optional<int> &seconds)
{
    if (!seconds)
        return QStringLiteral("Voice message");
    // Seconds are padded to two digits and minutes are not split into hours: 125 gives "2:05" and
    // 3725 gives "62:05".
    return QStringLiteral("Voice message, %1:%2").arg(*seconds / 60).arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

QString serviceMark(const std::optional<QString> &service, const QString &conversationService)
{
    const auto markOf = [](const QString &name) -> QString {
        if (name.compare(QLatin1String("SMS"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("SMS");
        if (name.compare(QLatin1String("RCS"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("RCS");
        // Services other than these three, iMessage among them, have an empty mark.
        if (name.compare(QLatin1String("iMessageLite"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Satellite");
        return {};
    };
    if (!service)
        return {};
    const QString mark = markOf(*service);
    // A mark appears only where the message differs from its conversation: SMS within iMessage
    // gives "SMS", SMS within SMS gives nothing. iMessage within SMS also gives nothing, as its
    // own mark is empty.
    return mark == markOf(conversationService) ? QString() : mark;
}

QString kindName(const Message &message)
{
    switch (message.kind) {
    case MessageKind::GroupEvent:
        return QStringLiteral("group_event");
    case MessageKind::AppMessage:
        return QStringLiteral("app_message");
    // Only this kind leaves the switch, so a reply is reported as such for text messages alone.
    case MessageKind::Text:
        break;
    }
    return message.replyTo ? QStringLiteral("reply") : QStringLiteral("message");
}

} // namespace MessageWording
