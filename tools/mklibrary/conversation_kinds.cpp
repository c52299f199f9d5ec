#include "mklibrary/conversation_kinds.h"

#include "mklibrary/demo_cast.h"

#include <algorithm>

namespace mklibrary {

namespace {

constexpr qint64 kDay = 86'400'000'000'000;
const QString kExtension = QStringLiteral("com.apple.messages.MSMessageExtensionBalloonPlugin:0000000000:");

// Shares of a conversation's everyday rows.
struct KindShares {
    double reaction;
    double reply;
    double groupEvent;
    double app;
    double sticker;
};
constexpr KindShares kPersonShares{0.087, 0.03, 0, 0.006, 0.004};
constexpr KindShares kGroupShares{0.215, 0.03, 0.012, 0.006, 0.004};

constexpr double kRemoval = 0.06;     // of reactions: cancels an earlier one
constexpr double kLoneRemoval = 0.01; // of reactions: removes one never stored
constexpr double kFarTarget = 0.03;   // of reactions and replies: a message months earlier
constexpr int kMissingTargetEvery = 211;
constexpr double kEffect = 0.012;
constexpr double kOtherService = 0.015;
constexpr int kSatelliteEvery = 997;

// Reactions by type, the classic six first, weighted as people use them.
struct WeightedType {
    int type;
    double weight;
};
constexpr WeightedType kReactionTypes[] = {{2000, 0.30}, {2001, 0.20}, {2002, 0.04}, {2003, 0.20},
                                           {2004, 0.08}, {2005, 0.05}, {2006, 0.10}, {2007, 0.03}};

bool canBeTarget(MessageRole role)
{
    switch (role) {
    case MessageRole::Everyday:
    case MessageRole::Edited:
    case MessageRole::Attachments:
    case MessageRole::Forwarded:
    case MessageRole::Link:
    case MessageRole::Reply:
    case MessageRole::AppMessage:
        return true;
    default:
        return false;
    }
}

bool isPlainText(MessageRole role)
{
    return role == MessageRole::Everyday || role == MessageRole::Reply;
}

// What the library holds so far, across its conversations.
struct KindCounts {
    qint64 reactions = 0;
    qint64 groupEvents = 0;
    qint64 apps = 0;
    qint64 decorated = 0;
};

// Walks one conversation's rows in date order and gives the everyday ones their kinds.
class ConversationKinds {
public:
    ConversationKinds(QList<PlannedMessage> &plan, const QList<qsizetype> &rows, int conversation,
                      quint64 seed, bool oldSchema, KindCounts &counts)
        : plan_(plan), rows_(rows), conversation_(castConversations().at(conversation)),
          random_(chatdb::RandomSequence::forItem(seed, 20'000 + quint64(conversation))),
          oldSchema_(oldSchema), counts_(counts)
    {
    }

    void run()
    {
        const KindShares &shares = conversation_.group ? kGroupShares : kPersonShares;
        for (qsizetype k = 0; k < rows_.size(); ++k) {
            PlannedMessage &m = plan_[rows_.at(k)];
            if (m.role != MessageRole::Everyday)
                continue;
            if (votesDue_ > 0 && vote(k))
                continue;
            double draw = random_.unit();
            if ((draw -= shares.reaction) < 0) {
                reaction(k);
            } else if ((draw -= shares.reply) < 0) {
                reply(k);
            } else if (conversation_.group && ((draw -= shares.groupEvent) < 0 || showcaseEvent(k))) {
                groupEvent(k);
            } else if ((draw -= shares.app) < 0 || showcaseApp(k)) {
                app(k);
            } else if ((draw -= shares.sticker) < 0) {
                sticker(k);
            }
            if (m.role == MessageRole::Everyday)
                decorate(m);
        }
    }

private:
    // The first events and apps of the library come at a steady pace, so that a small
    // library holds each variant once.
    bool showcaseEvent(qsizetype k) const
    {
        return counts_.groupEvents < groupEventShapes().size() && k % 20 == 10;
    }
    bool showcaseApp(qsizetype k) const { return counts_.apps < appMessageShapes().size() && k % 40 == 25; }

    // An earlier row a reaction, sticker or reply may point at: one of the last few, or now
    // and then one months earlier. Replies keep one row between, so that the previous
    // message is never the original.
    qsizetype findTarget(qsizetype k, bool textOnly, qsizetype gap)
    {
        const chatdb::AppleNanos date = plan_.at(rows_.at(k)).date;
        qsizetype from = k - gap - random_.below(4);
        if (random_.chance(kFarTarget)) {
            const chatdb::AppleNanos before = date - random_.between(60, 400) * kDay;
            from = std::lower_bound(
                       rows_.cbegin(), rows_.cbegin() + k, before,
                       [this](qsizetype row, chatdb::AppleNanos d) { return plan_.at(row).date < d; }) -
                   rows_.cbegin() - 1;
        }
        for (qsizetype j = from, tries = 0; j >= 0 && tries < 12; --j, ++tries) {
            const PlannedMessage &candidate = plan_.at(rows_.at(j));
            if (candidate.date < date &&
                (textOnly ? isPlainText(candidate.role) : canBeTarget(candidate.role)))
                return rows_.at(j);
        }
        return -1;
    }

    // Who reacts: someone other than the one who wrote the target.
    int responderTo(const PlannedMessage &target, int planned)
    {
        const int members = int(conversation_.members.size());
        if (target.sender < 0)
            return planned >= 0 ? planned : int(random_.below(members));
        if (members == 1 || random_.chance(0.5))
            return -1;
        const int other = int(random_.below(members - 1));
        return other >= target.sender ? other + 1 : other;
    }

    int reactionType()
    {
        constexpr int variants = int(std::size(kReactionTypes));
        if (counts_.reactions <= variants)
            return kReactionTypes[counts_.reactions - 1].type;
        double draw = random_.unit();
        for (const WeightedType &entry : kReactionTypes)
            if ((draw -= entry.weight) < 0)
                return entry.type;
        return 2000;
    }

    void reaction(qsizetype k)
    {
        PlannedMessage &m = plan_[rows_.at(k)];
        const qsizetype index = rows_.at(k);
        ++counts_.reactions;
        if (counts_.reactions % kMissingTargetEvery == 7) {
            set(m, MessageRole::Reaction, 2000 + int(random_.below(6)), -1);
            return;
        }
        if (!standing_.isEmpty() && random_.chance(kRemoval)) {
            const qsizetype at = random_.below(standing_.size());
            const qsizetype removed = standing_.at(at);
            standing_.removeAt(at);
            const PlannedMessage &earlier = plan_.at(removed);
            plan_[removed].remembered = true;
            set(m, MessageRole::Reaction, earlier.roleIndex + 1000, earlier.target);
            m.sender = earlier.sender;
            m.related = removed;
            return;
        }
        const qsizetype target = findTarget(k, false, 1);
        if (target < 0)
            return;
        int type = reactionType();
        if (oldSchema_ && type == 2006)
            type = 2000;
        const bool lone = random_.chance(kLoneRemoval);
        m.sender = responderTo(plan_.at(target), m.sender);
        set(m, MessageRole::Reaction, lone ? type + 1000 : type, target);
        if (!lone) {
            standing_.append(index);
            if (standing_.size() > 8)
                standing_.removeFirst();
        }
    }

    void sticker(qsizetype k)
    {
        PlannedMessage &m = plan_[rows_.at(k)];
        const qsizetype target = findTarget(k, false, 1);
        if (target < 0)
            return;
        m.sender = responderTo(plan_.at(target), m.sender);
        set(m, MessageRole::Sticker, 1000, target);
    }

    void reply(qsizetype k)
    {
        if (oldSchema_ || k < 2)
            return;
        PlannedMessage &m = plan_[rows_.at(k)];
        const qsizetype target = findTarget(k, true, 2);
        if (target < 0 || target == rows_.at(k - 1))
            return;
        set(m, MessageRole::Reply, 0, target);
        m.related = rows_.at(k - 1);
    }

    void groupEvent(qsizetype k)
    {
        PlannedMessage &m = plan_[rows_.at(k)];
        const int shape = int(counts_.groupEvents++ % groupEventShapes().size());
        const GroupEventShape::Other other = groupEventShapes().at(shape).other;
        if (other == GroupEventShape::Other::Sender && m.sender < 0)
            m.sender = 0; // a number change is someone else's
        if (other == GroupEventShape::Other::Member && conversation_.members.size() == 1)
            m.sender = -1; // the only member is the one added or removed
        set(m, MessageRole::GroupEvent, shape, -1);
    }

    void app(qsizetype k)
    {
        PlannedMessage &m = plan_[rows_.at(k)];
        const int shape = int(counts_.apps++ % appMessageShapes().size());
        set(m, MessageRole::AppMessage, shape, -1);
        if (appMessageShapes().at(shape).isPoll) {
            poll_ = rows_.at(k);
            votesDue_ = qMin<qsizetype>(3, conversation_.members.size());
            voters_ = {m.sender};
        }
    }

    // A vote on the latest poll by one who has not voted on it yet.
    bool vote(qsizetype k)
    {
        PlannedMessage &m = plan_[rows_.at(k)];
        int voter = -1;
        while (voters_.contains(voter))
            ++voter;
        if (voter >= conversation_.members.size()) {
            votesDue_ = 0;
            return false;
        }
        --votesDue_;
        voters_.append(voter);
        m.sender = voter;
        set(m, MessageRole::PollVote, 4000, poll_);
        return true;
    }

    void decorate(PlannedMessage &m)
    {
        if (!oldSchema_ && random_.chance(kEffect))
            m.effect = qint8(random_.below(sendEffects().size()));
        if (++counts_.decorated % kSatelliteEvery == 300)
            m.service = RowService::Satellite;
        else if (random_.chance(kOtherService))
            m.service = random_.chance(0.6)   ? RowService::Sms
                        : random_.chance(0.7) ? RowService::Rcs
                                              : RowService::RcsLowerCase;
    }

    void set(PlannedMessage &m, MessageRole role, int index, qsizetype target)
    {
        m.role = role;
        m.roleIndex = index;
        m.target = target;
        if (target >= 0)
            plan_[target].remembered = true;
    }

    QList<PlannedMessage> &plan_;
    const QList<qsizetype> &rows_;
    const CastConversation &conversation_;
    chatdb::RandomSequence random_;
    bool oldSchema_;
    KindCounts &counts_;
    QList<qsizetype> standing_; // recent reactions that a removal may cancel
    qsizetype poll_ = -1;
    qsizetype votesDue_ = 0;
    QList<int> voters_;
};

} // namespace

const QList<GroupEventShape> &groupEventShapes()
{
    using Other = GroupEventShape::Other;
    static const QList<GroupEventShape> shapes{
        {1, 0, 0, std::nullopt, Other::Member},
        {2, 0, 0, QStringLiteral("Ski Trip 2025"), Other::None},
        {3, 0, 0, std::nullopt, Other::None},
        {1, 1, 0, std::nullopt, Other::Member},
        {3, 1, 0, std::nullopt, Other::None},
        {2, 0, 0, std::nullopt, Other::None},
        {1, 0, 0, std::nullopt, Other::Sender},
        {3, 2, 0, std::nullopt, Other::None},
        {3, 4, 0, std::nullopt, Other::None},
        {3, 6, 0, std::nullopt, Other::None},
        {4, 0, 0, std::nullopt, Other::None},
        {4, 0, 1, std::nullopt, Other::None},
        {5, 0, 0, std::nullopt, Other::None},
        {6, 0, 0, std::nullopt, Other::None},
        {3, 3, 0, std::nullopt, Other::None},
        {3, 7, 0, std::nullopt, Other::None},
        {2, 0, 0, QStringLiteral("Saturday dinner 🍝"), Other::None},
        {9, 0, 0, std::nullopt, Other::None},
    };
    return shapes;
}

const QList<AppMessageShape> &appMessageShapes()
{
    static const QList<AppMessageShape> shapes{
        {kExtension + QStringLiteral("com.apple.PassbookUIService.PeerPaymentMessagesExtension"),
         QStringLiteral("Apple Pay"), QChar(0xFFFC), QStringLiteral("Sent $20 with Apple Pay."),
         QStringLiteral("$20"), QStringLiteral("data:application/vnd.apple.pkppm;base64,AAAA")},
        {QStringLiteral("com.apple.Handwriting.HandwritingProvider"), QStringLiteral("Handwriting"),
         QChar(0xFFFC)},
        {kExtension + QStringLiteral("com.apple.SafetyMonitorApp.SafetyMonitorMessages"),
         QStringLiteral("Check In"), QChar(0xFFFC), QStringLiteral("Check In: arrived home"),
         QStringLiteral("Arrived at Home"), QStringLiteral("https://example.com/checkin?session=41")},
        {kExtension + QStringLiteral("com.apple.messages.Polls"), QStringLiteral("Poll"), QChar(0xFFFC),
         QStringLiteral("Where should we eat on Friday?"),
         QStringLiteral("Poll: Where should we eat on Friday?"),
         QStringLiteral("https://example.com/poll?id=7"), true},
        {QStringLiteral("com.apple.DigitalTouchBalloonProvider"), QStringLiteral("Digital Touch"),
         QChar(0xFFFC)},
        {kExtension + QStringLiteral("com.apple.PassbookUIService.PeerPaymentMessagesExtension"),
         QStringLiteral("Apple Pay"), QChar(0xFFFD), QStringLiteral("Requested $15 with Apple Pay."),
         QStringLiteral("$15"), QStringLiteral("data:application/vnd.apple.pkppm;base64,AAAB")},
    };
    return shapes;
}

const QList<SendEffect> &sendEffects()
{
    static const QList<SendEffect> effects = [] {
        const QString send = QStringLiteral("com.apple.MobileSMS.expressivesend.");
        const QString screen = QStringLiteral("com.apple.messages.effect.");
        return QList<SendEffect>{
            {screen + QStringLiteral("CKConfettiEffect"), QStringLiteral("Confetti")},
            {send + QStringLiteral("invisibleink"), QStringLiteral("Invisible Ink")},
            {send + QStringLiteral("impact"), QStringLiteral("Slam")},
            {send + QStringLiteral("loud"), QStringLiteral("Loud")},
            {send + QStringLiteral("gentle"), QStringLiteral("Gentle")},
            {screen + QStringLiteral("CKEchoEffect"), QStringLiteral("Echo")},
            {screen + QStringLiteral("CKFireworksEffect"), QStringLiteral("Fireworks")},
            {screen + QStringLiteral("CKHappyBirthdayEffect"), QStringLiteral("Balloons")},
            {screen + QStringLiteral("CKHeartEffect"), QStringLiteral("Love")},
            {screen + QStringLiteral("CKLasersEffect"), QStringLiteral("Lasers")},
            {screen + QStringLiteral("CKShootingStarEffect"), QStringLiteral("Shooting Star")},
            {screen + QStringLiteral("CKSparklesEffect"), QStringLiteral("Celebration")},
            {screen + QStringLiteral("CKSpotlightEffect"), QStringLiteral("Spotlight")}};
    }();
    return effects;
}

const QStringList &reactionEmoji()
{
    static const QStringList emoji{QStringLiteral("🤡"), QStringLiteral("🔥"),   QStringLiteral("🎉"),
                                   QStringLiteral("🥹"), QStringLiteral("👀"),   QStringLiteral("🙏"),
                                   QStringLiteral("💯"),    QStringLiteral("🫶")};
    return emoji;
}

void assignConversationKinds(QList<PlannedMessage> &plan, quint64 seed, bool oldSchema)
{
    const QList<CastConversation> &conversations = castConversations();
    QList<QList<qsizetype>> rows(conversations.size());
    for (qsizetype i = 0; i < plan.size(); ++i)
        rows[plan.at(i).conversation].append(i);
    KindCounts counts;
    for (int c = 0; c < conversations.size(); ++c) {
        const CastConversation &conversation = conversations.at(c);
        if (conversation.service == u"iMessage" && conversation.hasChat &&
            conversation.voice == CastConversation::Voice::Everyday)
            ConversationKinds(plan, rows.at(c), c, seed, oldSchema, counts).run();
    }
}

} // namespace mklibrary
