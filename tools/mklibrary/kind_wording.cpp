/*
 * Turns reaction types, group events, app cards, replies and services into English phrases. The
 * functions keep no state and depend only on their arguments. Reaction types from 2000 to 2005
 * index kClassic, which supplies both the symbol and the stored sentence, and a removal is first
 * brought back to the type it removes by subtracting 1000.
 */
#include "mklibrary/kind_wording.h"

#include <array>

namespace mklibrary::wording {

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

struct ClassicReaction {
    const char16_t *emoji;
    const char16_t *verb;    // "Loved “…”"
    const char16_t *removed; // "Removed a heart from “…”"
};
// The position is the reaction type minus 2000, so the order is fixed: 2001 is entry 1, "Liked".
// Moving an entry changes the meaning of every type it passes.
constexpr std::array<ClassicReaction, 6> kClassic{{
    {u"\u2764\uFE0F", u"Loved", u"a heart"},
    {u"\U0001F44D", u"Liked", u"a like"},
    {u"\U0001F44E", u"Disliked", u"a dislike"},
    {u"\U0001F602", u"Laughed at", u"a laugh"},
    {u"\u203C\uFE0F", u"Emphasized", u"an exclamation"},
    {u"\u2753", u"Questioned", u"a question mark"},
}};

} // namespace

QString reactionSymbol(int type, const QString &chosenEmoji)
{
    // 3001 becomes 2001 and gets the thumbs-up. The upper bound keeps 4000 as it is, so that it is
    // still recognised as a vote below.
    const int base = type >= 3000 && type < 4000 ? type - 1000 : type;
    if (base >= 2000 && base <= 2005)
        return QString::fromUtf16(kClassic.at(size_t(base - 2000)).emoji);
    if (base == 2006)
        return chosenEmoji;
    if (base == 4000)
        return QStringLiteral("Vote");
    return QStringLiteral("Sticker");
}

QString storedReactionText(int type, const QString &chosenEmoji, const QString &quote)
{
    const QString object = quote.isEmpty() ? QStringLiteral("an attachment") : quoted(quote);
    // There is no upper bound here, so a vote must not be passed in: 4000 would be worded as a
    // removal. KindRows::shape() returns before this call for votes.
    const bool removal = type >= 3000;
    const int base = removal ? type - 1000 : type;
    if (base >= 2000 && base <= 2005) {
        const ClassicReaction &classic = kClassic.at(size_t(base - 2000));
        // For the quote "ok", 2001 gives "Liked “ok”" and 3001 gives "Removed a like from “ok”".
        // Passing both values to one arg() call keeps a "%2" inside the first from being replaced
        // by the second.
        return removal ? QStringLiteral("Removed %1 from %2").arg(QString::fromUtf16(classic.removed), object)
                       : QString::fromUtf16(classic.verb) + u' ' + object;
    }
    if (base == 2006)
        return removal ? QStringLiteral("Removed %1 from %2").arg(chosenEmoji, object)
                       : QStringLiteral("Reacted %1 to %2").arg(chosenEmoji, object);
    return removal ? QStringLiteral("Removed a sticker from %1").arg(object)
                   : QStringLiteral("Reacted with a sticker to %1").arg(object);
}

QString groupEventLine(const GroupEventShape &shape, const QString &actor, const QString &other)
{
    // The fallback prints the raw numbers, so a combination without wording of its own can still
    // be told apart in the manifest.
    const auto unknown = [&] {
        return QStringLiteral("%1 changed the conversation (an event of type %2, action %3)")
            .arg(actor)
            .arg(shape.itemType)
            .arg(shape.actionType);
    };
    switch (shape.itemType) {
    case 1:
        // This has to come before the action is looked at, since the branch below would word the
        // event as adding or removing someone.
        if (shape.other == GroupEventShape::Other::Sender)
            return actor + QStringLiteral(" changed their number");
        return shape.actionType == 0
                   ? actor + QStringLiteral(" added ") + other
                   : actor + QStringLiteral(" removed ") + other + QStringLiteral(" from the conversation");
    case 2:
        // A missing title means the name was removed; a title that is set but empty still counts
        // as naming.
        return shape.title ? actor + QStringLiteral(" named the conversation ") + quoted(*shape.title)
                           : actor + QStringLiteral(" removed the conversation's name");
    case 3:
        switch (shape.actionType) {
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
        // Action 5, for one, has no case above and ends here.
        default:
            return unknown();
        }
    case 4:
        return actor + (shape.shareStatus == 0 ? QStringLiteral(" started sharing their location")
                                               : QStringLiteral(" stopped sharing their location"));
    case 5:
        return actor + QStringLiteral(" kept an audio or video message");
    case 6:
        return actor + QStringLiteral(" started FaceTime or SharePlay");
    default:
        return unknown();
    }
}

QString appCardLine(const AppMessageShape &shape)
{
    return shape.caption.isEmpty() ? shape.appName
                                   : shape.appName + QStringLiteral(" \u00B7 ") + shape.caption;
}

QString replyLine(const QString &sender, const QString &firstLine)
{
    // The text is quoted in full and not cut, so the caller must pass a single short line.
    return QStringLiteral("\u21B3 reply to ") + sender + QStringLiteral(": ") + quoted(firstLine);
}

QString serviceMark(RowService service)
{
    switch (service) {
    case RowService::Sms:
        return QStringLiteral("SMS");
    case RowService::Rcs:
    case RowService::RcsLowerCase:
        return QStringLiteral("RCS");
    case RowService::Satellite:
        return QStringLiteral("Satellite");
    // Leaving the switch gives an empty string, meaning that the row needs no mark.
    case RowService::Conversation:
        break;
    }
    return {};
}

} // namespace mklibrary::wording
