#pragma once

#include "models/message.h"

#include <QList>
#include <QString>

#include <optional>

// The words the window and every export use for what is not plain text: reactions,
// replies, group events, app cards, effects, voice messages and services. One place, so
// that what a person sees on screen is what the export says.
namespace MessageWording {

// "Me" for the owner; otherwise the name, else the address, else "Someone".
QString personName(const MessagePerson &person);

// The emoji of a reaction type (2000–2005 and 2006 with its chosen emoji); empty for
// stickers (1000, 2007) and votes (4000).
QString reactionEmoji(int type, const QString &chosenEmoji);

// What one reaction shows as: its emoji, "Sticker" or "Vote".
QString reactionSymbol(const MessageReaction &reaction);

// One group of equal reactions on a message, in order of first appearance.
struct ReactionChip {
    QString symbol{};
    QList<MessagePerson> senders{};
};
QList<ReactionChip> chips(const QList<MessageReaction> &reactions);

// "❤️ Mom, 😂 Me" in the order given.
QString reactionsList(const QList<MessageReaction> &reactions);
// One attachment as a message's description lists it: "Image: a.jpg", "File: report.pdf";
// by its kind alone ("Image", "Attachment") when it has no name.
QString attachmentEntry(const MessageAttachment &attachment);
// The same from a stored type and name; a name that is absent is not named.
QString attachmentEntry(const std::optional<QString> &mimeType, const std::optional<QString> &name);

// "Reactions: ❤️ Mom, 😂 Me", the export's line under a message.
QString reactionsLine(const QList<MessageReaction> &reactions);

// A reaction whose message is not shown, never mistaken for a message: its stored
// wording ("Mom reacted to a message not shown: Loved “spaced out”"), or, without one,
// "Mom reacted ❤️ to a message not shown".
QString strayReaction(const MessageReaction &reaction);

// "↳ reply to Me: “spaced out”"; for an original that is gone, "↳ reply to a message
// that is no longer in the library".
QString replyLine(const ReplyQuote &reply);

// "Mom named the conversation “Ski Trip 2025”", "You added Jordan Avery", …; every
// event reads as a sentence, an unknown one too.
QString groupEventText(const Message &message);

// "Apple Pay · Sent $20 with Apple Pay."; the app's name alone when it has no caption.
QString appCardText(const AppCard &card);

// "Sent with Confetti" for a stored effect identifier; "Sent with an effect" for one
// this version does not know.
QString effectNote(const QString &effectId);

// "Voice message", or "Voice message, 0:12" when the length is known.
QString voiceLabel(const std::optional<int> &seconds);

// How a service is marked where it differs from the conversation's: "SMS", "RCS",
// "Satellite"; empty for iMessage, an unknown or missing service, or the same service.
QString serviceMark(const std::optional<QString> &service, const QString &conversationService);

// The kind as programs read it: "message", "reply", "group_event", "app_message".
QString kindName(const Message &message);

} // namespace MessageWording
