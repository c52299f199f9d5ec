#pragma once

#include "mklibrary/conversation_kinds.h"

#include <QString>

// The words of the library's own rows (a reaction's fallback text) and the lines the
// application is expected to show for the generated kinds, written into the manifest.
namespace mklibrary::wording {

// "❤️" … "❓", the chosen emoji for 2006, "Sticker" for 1000 and 2007, "Vote" for 4000,
// the same for a removal (3xxx).
QString reactionSymbol(int type, const QString &chosenEmoji);

// The text Messages stores with a reaction: "Loved “…”", "Reacted 🤡 to “…”", "Removed a
// like from “…”"; quote is the target's text, or empty for an attachment.
QString storedReactionText(int type, const QString &chosenEmoji, const QString &quote);

// "Jordan Avery added Priya Shah", "You left the conversation", …; actor is "You" for
// the owner, other the one the event names.
QString groupEventLine(const GroupEventShape &shape, const QString &actor, const QString &other);

// "Apple Pay · Sent $20 with Apple Pay.", or the app's name alone.
QString appCardLine(const AppMessageShape &shape);

// "↳ reply to Me: “spaced out”".
QString replyLine(const QString &sender, const QString &firstLine);

// "SMS", "RCS" or "Satellite"; empty for the conversation's own service.
QString serviceMark(RowService service);

} // namespace mklibrary::wording
