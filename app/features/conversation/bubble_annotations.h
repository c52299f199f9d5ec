#pragma once

#include "models/message.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// What a row shows around or instead of a bubble's own content: its kind, the notice of a
// group event, reaction chips, the reply header, an app's card, the effect and service
// notes, a voice message's label and the notices of reactions to messages not shown.
// Every text comes from MessageWording, so the window says what the exports say.
namespace BubbleAnnotations {

// "message" (a bubble), "notice" (a centred line, no bubble) or "app" (a card bubble).
QString kind(const Message &message);
// A group event's sentence; empty for any other row.
QString noticeText(const Message &message);
// One chip per kind of reaction, in order of first appearance:
// {symbol, count, people (who reacted, for the tooltip), accessibleName}.
QVariantList reactionChips(const Message &message);
// {sender, line, accessibleName, originalRowId (null when the original is gone)}; null
// for a message that answers none.
QVariant replyHeader(const Message &message);
// {appName, caption, isPlaceholder, accessibleName}; null for any other row.
QVariant appCard(const Message &message);
QString effectNote(const Message &message);
// The voice message's label; empty for any other message.
QString voiceLabel(const Message &message);
QString serviceMark(const Message &message, const QString &conversationService);
QStringList strayNotices(const Message &message);

} // namespace BubbleAnnotations
