/*
 * Plans a synthetic message history from a seed, before anything is written. The total is split
 * over the cast's conversations by weight, each conversation gets bursts of dated messages, and
 * the lot is merged into one list in date order. A pass over that list then sets storage and chat
 * flags, after which special roles are handed to messages from everyday conversations. Each stage
 * draws from its own random sequence, and the number and order of draws are part of the result: an
 * extra draw changes what follows it in that stage.
 */
#include "mklibrary/message_plan.h"

#include "mklibrary/conversation_kinds.h"
#include "mklibrary/demo_cast.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mklibrary {

namespace {

constexpr qint64 kSecond = 1'000'000'000;

// Messages come in bursts: a session of a few messages seconds to minutes apart.
void planConversation(quint64 seed, int index, qint64 count, QList<PlannedMessage> &out)
{
    const CastConversation &conversation = castConversations().at(index);
    // A sequence per conversation keeps a changed message count in one from shifting the draws of
    // another.
    chatdb::RandomSequence random = chatdb::RandomSequence::forItem(seed, 1000 + quint64(index));
    const chatdb::AppleNanos start = appleNanosOfYear(conversation.firstYear);
    // The first day after lastYear, so that year counts in full, but no later than 1 July 2025 (1
    // January plus 181 days). The limit holds for the start of a session; its later messages may
    // run past it.
    const chatdb::AppleNanos end =
        qMin(appleNanosOfYear(conversation.lastYear + 1), appleNanosOfYear(2025) + 181 * 86400 * kSecond);
    for (qint64 made = 0; made < count;) {
        chatdb::AppleNanos date = start + qint64(random.unit() * double(end - start));
        const qint64 session = qMin<qint64>(count - made, random.between(1, 12));
        for (qint64 i = 0; i < session; ++i, ++made) {
            PlannedMessage message;
            message.date = date;
            message.conversation = index;
            if (!random.chance(conversation.ownerShare)) {
                // The power favours members early in the list: in a group of four, a draw of 0.25
                // gives 0.125, times 4 is 0.5, so member 0. The owner's messages keep the default
                // sender.
                const double skew = std::pow(random.unit(), 1.5);
                message.sender = int(skew * double(conversation.members.size()));
            }
            out.append(message);
            date += random.between(15, 480) * kSecond + random.below(kSecond);
        }
    }
}

// Rounds each share down, then deals the remainder out one by one from the first conversation, so
// the counts add up to total. Ten messages over three equal weights give 3, 3, 3 and then 4, 3, 3.
QList<qint64> messagesPerConversation(qint64 total)
{
    const QList<CastConversation> &conversations = castConversations();
    double weights = 0;
    for (const CastConversation &c : conversations)
        weights += c.weight;
    QList<qint64> counts;
    qint64 assigned = 0;
    for (const CastConversation &c : conversations) {
        counts.append(qint64(std::floor(double(total) * c.weight / weights)));
        assigned += counts.last();
    }
    for (qsizetype i = 0; assigned < total; i = (i + 1) % counts.size(), ++assigned)
        ++counts[i];
    return counts;
}

// Hands out messages for roles: each message gets at most one.
class RolePicker {
public:
    RolePicker(QList<PlannedMessage> &plan, quint64 seed)
        : plan_(plan), random_(chatdb::RandomSequence::forItem(seed, 7))
    {
        for (qsizetype i = 0; i < plan.size(); ++i)
            if (castConversations().at(plan.at(i).conversation).voice == CastConversation::Voice::Everyday)
                free_.append(i);
    }

    // A random free message dated from `since` on (when one is found in a few draws),
    // or none when all are taken.
    PlannedMessage *take(chatdb::AppleNanos since = std::numeric_limits<chatdb::AppleNanos>::min())
    {
        // A message that is too old stays in the pool for later calls. The limit of 64 draws ends
        // the search when few or no free messages are recent enough, so callers must expect null
        // even while some are free.
        for (int attempt = 0; attempt < 64 && !free_.isEmpty(); ++attempt) {
            const qsizetype at = random_.below(free_.size());
            const qsizetype index = free_.at(at);
            if (plan_.at(index).date < since)
                continue;
            // Filling the gap with the last entry removes in constant time; the pool's order does
            // not matter. The pointer returned stays valid only while the plan is not resized.
            free_[at] = free_.last();
            free_.removeLast();
            return &plan_[index];
        }
        return nullptr;
    }

    chatdb::RandomSequence &random() { return random_; }

private:
    QList<PlannedMessage> &plan_;
    chatdb::RandomSequence random_;
    QList<qsizetype> free_;
};

// What index means depends on the role: a position in specialTexts() for Special, a catalog row
// for Link, Attachments and Forwarded. For Attachments, count is the number of consecutive rows
// from there on.
void assign(PlannedMessage *message, MessageRole role, int index = 0, int count = 0)
{
    message->role = role;
    message->roleIndex = index;
    message->roleCount = count;
}

void assignRoles(QList<PlannedMessage> &plan, quint64 seed, const AttachmentCatalog &catalog)
{
    RolePicker picker(plan, seed);
    const QList<SpecialText> specials = specialTexts();
    for (int i = 0; i < specials.size(); ++i)
        if (PlannedMessage *m = picker.take()) {
            assign(m, MessageRole::Special, i);
            m->storage = specials.at(i).storage;
        }
    // Editing and unsending exist since autumn 2022.
    const chatdb::AppleNanos editable = appleNanosOfYear(2022) + 250 * 86400 * kSecond;
    if (PlannedMessage *m = picker.take(editable))
        assign(m, MessageRole::UnsentWithText);
    // One message in a hundred, but at least three: 5000 messages give 50, and 100 messages still
    // give 3.
    for (qint64 i = 0, n = qMax<qint64>(3, plan.size() / 100); i < n; ++i)
        if (PlannedMessage *m = picker.take(editable))
            assign(m, MessageRole::Edited);
    for (qint64 i = 0, n = qMax<qint64>(3, plan.size() / 200); i < n; ++i)
        if (PlannedMessage *m = picker.take(editable))
            assign(m, MessageRole::Unsent);

    // Photos next to each other in the catalog are often sent together, up to four at once.
    constexpr int kPhotosSentTogether = 4;
    PlannedMessage *open = nullptr; // the photo message that may take more photos
    for (int slot = 0; slot < catalog.rows.size(); ++slot) {
        const AttachmentAsset &asset = catalog.assets.at(catalog.rows.at(slot).asset);
        const bool link = asset.sharedLinkUrl.has_value();
        const bool photo =
            attachmentKindOf(asset.transferName) == u"photo" && !catalog.rows.at(slot).forwarded;
        // Only the row right after the open message's rows can join it, because a row of another
        // kind resets open below. That keeps the rows of a message consecutive, as roleIndex and
        // roleCount require.
        if (photo && open && open->roleCount < kPhotosSentTogether && picker.random().chance(0.45)) {
            ++open->roleCount;
            continue;
        }
        PlannedMessage *m = picker.take();
        // With no free message left, the remaining catalog rows get none.
        if (!m)
            break;
        assign(m, link ? MessageRole::Link : MessageRole::Attachments, slot, 1);
        open = photo ? m : nullptr;
        // A forwarded row appears in two messages, the second pointing at the same row.
        if (catalog.rows.at(slot).forwarded)
            if (PlannedMessage *second = picker.take())
                assign(second, MessageRole::Forwarded, slot);
    }
}

} // namespace

chatdb::AppleNanos appleNanosOfYear(int year)
{
    const QDateTime midnight(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
    return (midnight.toSecsSinceEpoch() - chatdb::kUnixToApple) * kSecond;
}

QList<PlannedMessage> planMessages(quint64 seed, qint64 count, const AttachmentCatalog &catalog,
                                   bool oldSchema)
{
    QList<PlannedMessage> plan;
    plan.reserve(count);
    const QList<qint64> counts = messagesPerConversation(count);
    for (int c = 0; c < counts.size(); ++c)
        planConversation(seed, c, counts.at(c), plan);
    // Stable, so that messages with equal dates keep their conversation order and equal seeds give
    // equal plans.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const PlannedMessage &a, const PlannedMessage &b) { return a.date < b.date; });

    chatdb::RandomSequence random = chatdb::RandomSequence::forItem(seed, 3);
    const QList<QPair<int, int>> shared = sharedChatPairs();
    qint64 sharedSeen = 0;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        PlannedMessage &m = plan[i];
        // Hits positions 500, 1497 and so on, so i - 1 exists. Taking the predecessor's date keeps
        // the list sorted.
        if (i % 997 == 500)
            m.date = plan.at(i - 1).date; // two messages in the same nanosecond
        const CastConversation &conversation = castConversations().at(m.conversation);
        const bool old = m.date < appleNanosOfYear(2020);
        const double draw = random.unit();
        // One draw decides for old and new messages alike: 0.21 gives TextOnly before 2020 and
        // TextAndBody from then on.
        m.storage = draw < 0.2             ? TextStorage::BodyOnly
                    : (old && draw < 0.23) ? TextStorage::TextOnly
                                           : TextStorage::TextAndBody;
        m.noChat = conversation.hasChat && !conversation.group && m.sender >= 0 && random.chance(0.015);
        m.nullUnsetDates = random.chance(0.3);
        // One counter runs over all pairs, and every 25th match is marked. A match without a chat
        // still counts but is not marked.
        for (const auto &pair : shared)
            if (pair.first == m.conversation && ++sharedSeen % 25 == 0)
                m.inSharedChat = !m.noChat;
    }
    // Has to follow the loop above, which would otherwise overwrite the storage that special texts
    // prescribe.
    assignRoles(plan, seed, catalog);
    assignConversationKinds(plan, seed, oldSchema);
    return plan;
}

} // namespace mklibrary
