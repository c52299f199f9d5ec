/*
 * Shapes the columns of rows that point at other rows or carry an event, and collects the line
 * such a row is expected to read as. The caller runs shape() before a row is inserted and note()
 * after it, because note() needs the rowid. note() stores remembered rows in written_ under their
 * plan index, and later calls look up their target there, so rows must come in plan order.
 * noteKind() appends to a list as rows arrive, while noteStanding() keeps a changing state per
 * target that entries() turns into lines at the end.
 */
#include "mklibrary/kind_rows.h"

#include "chatdb/plist_builder.h"
#include "mklibrary/conversation_kinds.h"
#include "mklibrary/kind_wording.h"
#include "mklibrary/text_corpus.h"

#include <QJsonObject>

namespace mklibrary {

namespace {

constexpr char16_t kAttachmentCharacter = 0xFFFC;
constexpr int kSampled = 100; // rows of each kind a sampled list holds

} // namespace

// The handle list is held by reference, so it must outlive this object. It may still be empty
// here, as long as it is filled before the first row is shaped.
KindRows::KindRows(std::function<QString(const QString &, qint64)> guid, const QList<qint64> &handleRows,
                   bool sample)
    : guid_(std::move(guid)), handleRows_(handleRows), sample_(sample)
{
}

// A target that is not in written_ is no error: the row is shaped as one that refers to an absent
// message. Draws from random move the sequence on, so adding or reordering them changes the later
// values of the same message.
std::optional<QString> KindRows::shape(const PlannedMessage &plan, qsizetype index, chatdb::MessageRow &row,
                                       chatdb::RandomSequence &random)
{
    const CastConversation &conversation = castConversations().at(plan.conversation);
    const auto target = written_.constFind(plan.target);
    const bool hasTarget = target != written_.constEnd();
    const QString targetGuid = guid_(QStringLiteral("message"), plan.target);
    switch (plan.role) {
    case MessageRole::Reaction:
    case MessageRole::Sticker:
    case MessageRole::PollVote: {
        QString emoji;
        QString quote;
        // Only a remembered row can be found here. Copying its guid and emoji makes both rows
        // agree on the part, which is otherwise drawn at random.
        if (const auto earlier = written_.constFind(plan.related); earlier != written_.constEnd()) {
            row.associatedMessageGuid = earlier->associatedGuid; // a removal: the same target and part
            emoji = earlier->emoji;
        } else if (!hasTarget) {
            // Message guids are made from the kind "message", so one made from "absent" names no
            // message row. With no target text to quote, a text is drawn.
            row.associatedMessageGuid = QStringLiteral("p:0/") + guid_(QStringLiteral("absent"), index);
            quote = everydayText(random, conversation.languages);
        } else if (target->balloon || plan.role == MessageRole::PollVote) {
            // This form carries no part number, so the prefix test below does not match it and the
            // quote stays empty.
            row.associatedMessageGuid = QStringLiteral("bp:") + targetGuid;
        } else {
            // Parts are the attachments, then the text; most reactions are on the text.
            const bool onText = !target->text.isEmpty() && (target->attachments == 0 || random.chance(0.6));
            // With two attachments and a text, parts 0 and 1 are the attachments and part 2 is the
            // text. The attachment count is therefore also the number of the text part, which the
            // prefix test below relies on; its slash keeps part 1 from matching part 10.
            const qint64 part = onText ? target->attachments : random.below(target->attachments);
            row.associatedMessageGuid = QStringLiteral("p:%1/%2").arg(part).arg(targetGuid);
        }
        // The wording quotes the text part; other parts are "an attachment".
        if (hasTarget &&
            row.associatedMessageGuid->startsWith(QStringLiteral("p:%1/").arg(target->attachments)))
            quote = target->text;
        row.associatedMessageType = plan.roleIndex;
        // Both 2006 and 3006 leave 6. A removal keeps the emoji copied from the earlier row, and
        // one is drawn only if there is none.
        if (plan.roleIndex % 1000 == 6) {
            if (emoji.isEmpty())
                emoji = random.pick(reactionEmoji());
            row.associatedMessageEmoji = emoji;
        }
        if (plan.role == MessageRole::Sticker)
            return QString(QChar(kAttachmentCharacter));
        // About one added reaction in ten stores no text. Removals fail the comparison first, so
        // they draw no number and keep their text.
        if (plan.role == MessageRole::PollVote || (plan.roleIndex < 3000 && random.chance(0.1)))
            return std::nullopt;
        return wording::storedReactionText(plan.roleIndex, emoji, quote);
    }
    case MessageRole::Reply:
        row.threadOriginatorGuid = targetGuid;
        // The last number is the length of the target's text in UTF-16 units: "spaced out" gives
        // 0:0:10.
        row.threadOriginatorPart = QStringLiteral("0:0:%1").arg(hasTarget ? target->text.size() : 0);
        row.replyToGuid = guid_(QStringLiteral("message"), plan.related);
        return std::nullopt;
    case MessageRole::GroupEvent: {
        const GroupEventShape &shape = groupEventShapes().at(plan.roleIndex);
        row.itemType = shape.itemType;
        row.groupActionType = shape.actionType;
        row.shareStatus = shape.shareStatus;
        row.groupTitle = shape.title;
        if (shape.other == GroupEventShape::Other::Sender) {
            row.otherHandle = row.handleId;
        } else if (shape.other == GroupEventShape::Other::Member) {
            const qsizetype members = conversation.members.size();
            // Drawing the sender moves on to the next member, wrapping at the end: with three
            // members, sender 2 and draw 2 give (2 + 1) % 3 = 0. The owner is negative and so
            // matches no draw; in a conversation of one, the sender stays.
            qsizetype other = random.below(members);
            if (other == plan.sender && members > 1)
                other = (other + 1) % members;
            row.otherHandle = handleRows_.at(conversation.members.at(other));
        }
        return std::nullopt;
    }
    case MessageRole::AppMessage: {
        const AppMessageShape &shape = appMessageShapes().at(plan.roleIndex);
        row.balloonBundleId = shape.bundleId;
        // Without a caption the row gets a bundle id but no payload, and its expected line is then
        // the app's name alone.
        if (!shape.caption.isEmpty())
            row.payloadData = chatdb::appMessageArchive({shape.caption, shape.ldtext, shape.url});
        return QString(shape.text);
    }
    default:
        return std::nullopt;
    }
}

// sender is a position in the conversation's members, not in the handle table; a negative one is
// the owner.
QString KindRows::nameOf(const CastConversation &conversation, int sender) const
{
    if (sender < 0)
        return QStringLiteral("Me");
    const CastHandle &handle = castHandles().at(conversation.members.at(sender));
    return handle.addressBookName.value_or(handle.address);
}

void KindRows::noteKind(const QString &kind, qint64 rowid, const QString &expected,
                        std::optional<qint64> target)
{
    // The old count is compared, so entries 0 to 99 pass and the 101st of a kind is the first left
    // out.
    if (sample_ && kindsListed_[kind]++ >= kSampled)
        return;
    QJsonObject entry{{QStringLiteral("rowid"), rowid},
                      {QStringLiteral("kind"), kind},
                      {QStringLiteral("expected"), expected}};
    // No target leaves the key out, 0 writes null for a row whose target was not found, and other
    // values are written as the rowid.
    if (target)
        entry.insert(QStringLiteral("target"), *target ? QJsonValue(*target) : QJsonValue(QJsonValue::Null));
    kinds_.append(entry);
}

void KindRows::noteStanding(const PlannedMessage &plan, const chatdb::MessageRow &row, qint64 rowid,
                            const QString &symbol)
{
    const auto target = written_.constFind(plan.target);
    // Once a sampled list is full, new targets are left out, but those already listed still take
    // changes; otherwise their final reactions would be wrong.
    if (target == written_.constEnd() ||
        (sample_ && standing_.size() >= kSampled && !standing_.contains(target->rowid)))
        return;
    const CastConversation &conversation = castConversations().at(plan.conversation);
    // The latest state per sender and part counts, a vote apart from a reaction; stickers
    // placed on a message add up.
    const QString key = QStringLiteral("%1 %2 %3")
                            .arg(plan.sender)
                            .arg(*row.associatedMessageGuid)
                            .arg(plan.role == MessageRole::Sticker ? rowid : plan.role == MessageRole::PollVote ? -1 : 0);
    // A reaction's key ends in 0, a vote's in -1 and a sticker's in its own rowid. A second
    // reaction by the same sender on the same part thus replaces the first, while a second sticker
    // is kept.
    QList<QPair<QString, QString>> &reactions = standing_[target->rowid];
    reactions.removeIf([&key](const QPair<QString, QString> &each) { return each.first == key; });
    // A removal only erases. Its target may be left with an empty list, which entries() skips.
    if (plan.roleIndex < 3000 || plan.roleIndex >= 4000)
        reactions.append({key, symbol + u' ' + nameOf(conversation, plan.sender)});
}

void KindRows::note(const PlannedMessage &plan, qsizetype index, const chatdb::MessageRow &row, qint64 rowid,
                    const QString &text)
{
    const CastConversation &conversation = castConversations().at(plan.conversation);
    const QString sender = nameOf(conversation, plan.sender);
    const auto target = written_.constFind(plan.target);
    const std::optional<qint64> targetRow =
        target == written_.constEnd() ? std::optional<qint64>(0) : std::optional<qint64>(target->rowid);
    switch (plan.role) {
    case MessageRole::Reaction:
    case MessageRole::Sticker:
    case MessageRole::PollVote: {
        const QString symbol =
            wording::reactionSymbol(plan.roleIndex, row.associatedMessageEmoji.value_or(QString()));
        // The expected line is the wording for a target that is not shown, even when the target
        // was found; the target field tells the two cases apart. A sticker's stored text is just
        // the attachment character, so it is not used.
        const QString stray =
            row.text && plan.role != MessageRole::Sticker
                ? sender + QStringLiteral(" reacted to a message not shown: ") + *row.text
            : symbol == u"Vote" ? sender + QStringLiteral(" voted in a poll that is not shown")
            : symbol == u"Sticker"
                ? sender + QStringLiteral(" placed a sticker on a message not shown")
                : sender + QStringLiteral(" reacted ") + symbol + QStringLiteral(" to a message not shown");
        const bool removal = plan.roleIndex >= 3000 && plan.roleIndex < 4000;
        noteKind(plan.role == MessageRole::Sticker    ? QStringLiteral("sticker")
                 : plan.role == MessageRole::PollVote ? QStringLiteral("vote")
                 : removal                            ? QStringLiteral("removal")
                                                      : QStringLiteral("reaction"),
                 rowid, stray, targetRow);
        noteStanding(plan, row, rowid, symbol);
        break;
    }
    case MessageRole::Reply:
        // replyLine() quotes the text whole, so only targets of one line and at most 80 characters
        // are listed.
        if (target != written_.constEnd() && !target->text.contains(u'\n') && target->text.size() <= 80)
            noteKind(QStringLiteral("reply"), rowid,
                     wording::replyLine(nameOf(conversation, target->sender), target->text), targetRow);
        break;
    case MessageRole::GroupEvent: {
        const GroupEventShape &shape = groupEventShapes().at(plan.roleIndex);
        QString other;
        // The row stores a handle ROWID, so the name is found by searching the members. If none
        // matches, other stays empty.
        for (qsizetype m = 0; m < conversation.members.size(); ++m)
            if (handleRows_.at(conversation.members.at(m)) == row.otherHandle)
                other = nameOf(conversation, int(m));
        noteKind(QStringLiteral("groupEvent"), rowid,
                 wording::groupEventLine(shape, plan.sender < 0 ? QStringLiteral("You") : sender, other));
        break;
    }
    case MessageRole::AppMessage:
        noteKind(QStringLiteral("appMessage"), rowid,
                 wording::appCardLine(appMessageShapes().at(plan.roleIndex)));
        break;
    default:
        break;
    }
    // These checks do not depend on the role, so one row can be listed under several kinds, such
    // as a reply sent with an effect.
    if (plan.effect >= 0)
        noteKind(QStringLiteral("effect"), rowid,
                 QStringLiteral("Sent with ") + sendEffects().at(plan.effect).name);
    if (plan.service != RowService::Conversation)
        noteKind(QStringLiteral("service"), rowid, wording::serviceMark(plan.service));
    if (row.isAudioMessage)
        noteKind(QStringLiteral("voice"), rowid, QStringLiteral("Voice message"));
    if (plan.role == MessageRole::Attachments && plan.roleCount > 1)
        noteKind(QStringLiteral("attachments"), rowid, QString::number(plan.roleCount));

    // Attachment characters are removed so that the text's length and emptiness describe the words
    // alone. A row that is not remembered looks absent to later rows.
    if (plan.remembered)
        written_.insert(index,
                        {rowid, plan.sender, QString(text).remove(QChar(kAttachmentCharacter)),
                         int(plan.role == MessageRole::Attachments ? plan.roleCount
                             : plan.role == MessageRole::Forwarded ? 1
                                                                   : 0),
                         row.balloonBundleId.has_value(), row.associatedMessageGuid.value_or(QString()),
                         row.associatedMessageEmoji.value_or(QString())});
}

QJsonArray KindRows::entries() const
{
    QJsonArray all = kinds_;
    // The map is ordered by key, so these entries follow in ascending rowid; within one, the
    // latest change stands last.
    for (auto target = standing_.cbegin(); target != standing_.cend(); ++target) {
        QStringList reactions;
        for (const auto &reaction : *target)
            reactions.append(reaction.second);
        if (!reactions.isEmpty())
            all.append(QJsonObject{
                {QStringLiteral("rowid"), target.key()},
                {QStringLiteral("kind"), QStringLiteral("reactions")},
                {QStringLiteral("expected"), QStringLiteral("Reactions: ") + reactions.join(u", ")}});
    }
    return all;
}

} // namespace mklibrary
