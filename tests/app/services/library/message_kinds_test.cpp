/*
 * Tests how rows of a message library come out as different kinds of message: reactions folded
 * into their targets, group events, app cards, replies, send effects and voice recordings. A test
 * writes rows through ChatDbFixture, closes it, then reads the file back through DatabaseService
 * and compares the MessageWording text with literal strings. The Reactions tests share one library
 * built once per suite, so they must only read it, and their expected positions depend on the
 * order in which its rows are added. The voice and quote helpers are also tested directly, on
 * bytes and strings built here.
 */
#include "app/services/library_test_support.h"
#include "models/message_wording.h"
#include "models/search_query.h"
#include "services/library/database_service.h"
#include "services/library/reply_quotes.h"
#include "services/library/voice_duration.h"
#include "support/qt_print.h"

#include <QBuffer>
#include <QtEndian>

#include <bit>

using LibraryTest::at;
using LibraryTest::resultOf;

namespace {

// Serves both as the handle's address and as the conversation key, so a ConversationRange with
// this key finds the rows sent from that handle. It is also the name shown for the sender, since
// these tests pass no contact lookup.
const QString kAnn = QStringLiteral("ann@x.org");

// The value is captured by copy because the returned function runs later, when the row is written.
// Rows get a fixed guid here so that a reaction or reply can name them.
std::function<void(chatdb::MessageRow &)> guid(const QString &value)
{
    return [value](chatdb::MessageRow &row) { row.guid = value; };
}

// Builds the edit that turns a plain row into a reaction. The key holds the target's guid behind a
// part prefix, as in "p:0/G-SPACED"; the emoji stays null except for a reaction with a freely
// chosen one.
std::function<void(chatdb::MessageRow &)> reaction(const QString &key, int type,
                                                    std::optional<QString> emoji = std::nullopt)
{
    return [=](chatdb::MessageRow &row) {
        row.associatedMessageGuid = key;
        row.associatedMessageType = type;
        row.associatedMessageEmoji = emoji;
    };
}

QList<qint64> idsOf(const QList<Message> &messages)
{
    QList<qint64> ids;
    for (const Message &message : messages)
        ids.append(message.rowid);
    return ids;
}

// Gives a pointer into the list passed in, or null when the row id is absent. The list must
// outlive the pointer and stay unchanged while it is used, so don't pass a temporary whose result
// is kept.
const Message *find(const QList<Message> &messages, qint64 rowid)
{
    const auto found = std::find_if(messages.cbegin(), messages.cend(),
                                    [rowid](const Message &message) { return message.rowid == rowid; });
    return found == messages.cend() ? nullptr : &*found;
}

// Ann's conversation: two messages reacted to, 250 plain ones after them (so the reactions,
// given last, sit on another page than their targets), then the reactions.
class Reactions : public ::testing::Test {
protected:
    // Runs once for the whole suite. Row ids follow insertion order, which the tests count on: the
    // two targets take 1 and 2, the plain messages 3 to 252, the seven reaction rows 253 to 259,
    // and the last message 260.
    static void SetUpTestSuite()
    {
        fixture = new ChatDbFixture;
        const qint64 ann = fixture->addHandle(kAnn);
        const qint64 chat = fixture->addChat(kAnn, {ann});
        fixture->database().exec("BEGIN");
        spaced = fixture->addMessage(MessageSpec().inChat(chat).text("spaced out").fromMe().at(at(1000)).with(guid("G-SPACED")));
        dessert = fixture->addMessage(MessageSpec().inChat(chat).text("I'll bring dessert").from(ann).at(at(1001)).with(guid("G-DESSERT")));
        // More than one page of 200 has to lie between targets and reactions; otherwise a lookup
        // confined to the loaded page would pass as well.
        for (int i = 0; i < 250; ++i)
            fixture->addMessage(MessageSpec().inChat(chat).textOnly(QString::number(i)).from(ann).at(at(2000 + i)));
        loved = fixture->addMessage(MessageSpec().inChat(chat)
                                        .textOnly(QStringLiteral("Loved \u201Cspaced out\u201D"))
                                        .from(ann)
                                        .at(at(3000))
                                        .with(reaction("p:0/G-SPACED", 2000)));
        // This reaction is stored without text, so its notice has to be worded from type 2003
        // alone.
        laughed = fixture->addMessage(MessageSpec().inChat(chat).rawText(std::nullopt).fromMe().at(at(3001)).with(reaction("p:0/G-SPACED", 2003)));
        // A like, then its removal: nothing stands.
        fixture->addMessage(MessageSpec().inChat(chat).textOnly("Liked").fromMe().at(at(3002)).with(reaction("p:0/G-DESSERT", 2001)));
        // The removal names the same target and sender as the like, and its type is the like's
        // 2001 plus 1000. Both rows must vanish from what is shown.
        fixture->addMessage(MessageSpec().inChat(chat).textOnly("Removed a like").fromMe().at(at(3003)).with(reaction("p:0/G-DESSERT", 3001)));
        // A first reaction replaced by a later one of the same person.
        fixture->addMessage(MessageSpec().inChat(chat).textOnly("Disliked").from(ann).at(at(3004)).with(reaction("p:0/G-DESSERT", 2002)));
        // Same sender and target as the dislike one second earlier, so this one must win. Type
        // 2006 takes its symbol from the emoji field instead of from the type.
        clown = fixture->addMessage(MessageSpec().inChat(chat)
                                        .textOnly(QStringLiteral("Reacted \U0001F921 to \u201CI'll bring dessert\u201D"))
                                        .from(ann)
                                        .at(at(3005))
                                        .with(reaction("p:0/G-DESSERT", 2006, QStringLiteral("\U0001F921"))));
        // A reaction on a message the library no longer has.
        gone = fixture->addMessage(MessageSpec().inChat(chat).textOnly(QStringLiteral("Loved \u201Cold times\u201D")).from(ann).at(at(3006)).with(reaction("p:0/G-GONE", 2000)));
        // An ordinary message after the reactions gives the range that starts at 2500 something to
        // show, and stands at position 0 counted from the newest.
        last = fixture->addMessage(MessageSpec().inChat(chat).textOnly("the last word").fromMe().at(at(3007)));
        fixture->database().exec("COMMIT");
        fixture->close();
    }
    static void TearDownTestSuite() { delete fixture; }

    // Opens its own service for the call, so pages requested one after another share nothing but
    // the file on disk.
    static QList<Message> page(const ConversationRange &range, int offset, bool newestFirst)
    {
        const DatabaseService service(fixture->databasePath());
        return resultOf(service.getMessages(range, {.limit = 200, .offset = offset, .newestFirst = newestFirst}, nullptr));
    }

    static inline ChatDbFixture *fixture = nullptr;
    static inline qint64 spaced = 0, dessert = 0, loved = 0, laughed = 0, clown = 0, gone = 0, last = 0;
    // Items a reader should see: two targets, 250 plain messages and the last one, 253 in all. The
    // seven reaction rows are left out, though the table holds 260 rows.
    static constexpr int kShown = 2 + 250 + 1;
};

TEST_F(Reactions, AreNeverItemsAndLandOnTheirTargetsOnAnyPage)
{
    const ConversationRange ann{.key = kAnn};
    // Pages count from the newest end but are chronological inside, so the older page goes first
    // in the join: offset 200 gives the oldest 53 messages and offset 0 the newest 200.
    QList<Message> all = page(ann, 200, true) + page(ann, 0, true);
    EXPECT_EQ(all.size(), kShown);
    EXPECT_EQ(all.constFirst().rowid, spaced);
    EXPECT_EQ(all.constLast().rowid, last);
    for (qint64 folded : {loved, laughed, clown, gone})
        EXPECT_EQ(find(all, folded), nullptr) << folded;

    const Message *target = find(all, spaced);
    ASSERT_NE(target, nullptr);
    // Both reactions lie on the newest page and their target on the older one, so this passes only
    // if reactions are looked up beyond the page's own rows. The earlier reaction is listed first.
    EXPECT_EQ(MessageWording::reactionsList(target->reactions), QStringLiteral("\u2764\uFE0F ann@x.org, \U0001F602 Me"));
    // The removed like is gone, the dislike replaced by the chosen emoji.
    EXPECT_EQ(MessageWording::reactionsList(find(all, dessert)->reactions), QStringLiteral("\U0001F921 ann@x.org"));

    const DatabaseService service(fixture->databasePath());
    // Positions and counts must skip reaction rows just as pages do. If they counted them, the
    // oldest message would be at 259 instead of 252, and a jump to it would land on the wrong
    // offset.
    EXPECT_EQ(resultOf(service.positionOfMessage(ann, spaced, true)), kShown - 1);
    EXPECT_EQ(resultOf(service.positionOfMessage(ann, last, true)), 0);
    EXPECT_EQ(service.countMessages(ann)->allMessages, kShown);
}

TEST_F(Reactions, OnAMessageNotShownBecomeNoticesAndNoneIsDropped)
{
    const QList<Message> newest = page({.key = kAnn}, 0, true);
    // The reaction to a message the library lacks follows the message before it.
    const Message *before = find(newest, last - 1 - 7);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->strayReactions.size(), 1);
    EXPECT_EQ(MessageWording::strayReaction(before->strayReactions.constFirst()),
              QStringLiteral("ann@x.org reacted to a message not shown: Loved \u201Cold times\u201D"));

    // A range that starts after the reacted messages: their reactions stand alone, the
    // one without stored words worded from its type.
    const ConversationRange later{.key = kAnn, .start = LibraryTest::dateAt(2500), .end = std::nullopt};
    // The plain messages end at 2249, so from 2500 on the last message is the one item left. The
    // notices have no earlier message to follow and must still be attached to something.
    const QList<Message> shown = page(later, 0, true);
    QStringList notices;
    for (const Message &message : shown) {
        for (const MessageReaction &stray : message.strayReactions)
            notices.append(MessageWording::strayReaction(stray));
    }
    // Four notices from seven rows, in date order: the like and its removal cancel out, and the
    // dislike gives way to the later emoji. Folding therefore has to happen even when the target
    // lies outside the range.
    EXPECT_EQ(notices, QStringList({QStringLiteral("ann@x.org reacted to a message not shown: Loved \u201Cspaced out\u201D"),
                                    QStringLiteral("Me reacted \U0001F602 to a message not shown"),
                                    QStringLiteral("ann@x.org reacted to a message not shown: Reacted \U0001F921 to \u201CI'll bring dessert\u201D"),
                                    QStringLiteral("ann@x.org reacted to a message not shown: Loved \u201Cold times\u201D")}));
}

TEST_F(Reactions, TheWholeConversationReadsAsItsPages)
{
    const DatabaseService service(fixture->databasePath());
    // The first range folds reactions into targets, the second turns them into notices, so both
    // ways of loading are compared on both outcomes.
    for (const ConversationRange &range :
         {ConversationRange{.key = kAnn}, ConversationRange{.key = kAnn, .start = LibraryTest::dateAt(2500), .end = std::nullopt}}) {
        const QList<Message> whole = resultOf(service.getAllMessages(range, false, nullptr));
        QList<Message> paged = page(range, 200, true) + page(range, 0, true);
        // The range from 2500 holds a single item, so its first page is already the whole and
        // nothing older needs joining.
        if (range.start)
            paged = page(range, 0, true);
        EXPECT_EQ(idsOf(whole), idsOf(paged));
        for (const Message &message : whole) {
            const Message *same = find(paged, message.rowid);
            ASSERT_NE(same, nullptr);
            // Equal ids alone would not show a reaction that was lost or attached to another
            // message, so both reaction lists are compared for each row.
            EXPECT_EQ(message.reactions, same->reactions) << message.rowid;
            EXPECT_EQ(message.strayReactions, same->strayReactions) << message.rowid;
        }
    }
}

// A keyed archive as apps write their payloads, in XML form.
QByteArray appPayload(const QString &caption)
{
    // The CF$UID numbers are positions in the $objects array: 0 is "$null", 1 the root dictionary,
    // 2 the caption and 3 the long form. Inserting an object before them means renumbering the
    // references. The caption goes in unescaped, so it must not contain characters special to XML
    // such as & or <.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>$archiver</key><string>NSKeyedArchiver</string>"
               "<key>$objects</key><array><string>$null</string>"
               "<dict><key>caption</key><dict><key>CF$UID</key><integer>2</integer></dict>"
               "<key>ldtext</key><dict><key>CF$UID</key><integer>3</integer></dict></dict>"
               "<string>%1</string><string>long form</string></array>"
               "<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>"
               "</dict></plist>")
        .arg(caption)
        .toUtf8();
}

// A voice recording of 12.4 s: 16 kHz, a packet table counting its frames.
QByteArray voiceRecording()
{
    QByteArray bytes("caff");
    // Core Audio files are big-endian, so the value is swapped before its bytes are appended. The
    // width written is that of the argument's type, which is why each call spells the type out: a
    // plain 0 where a qint64 belongs would shift everything behind it.
    const auto put = [&bytes](auto value) {
        value = qToBigEndian(value);
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    put(quint16(1));
    put(quint16(0));
    bytes.append("desc");
    // The size of the description that follows: 8 bytes of sample rate and six fields of 4 bytes
    // make 32. A reader uses it to reach the next chunk, so it must change along with the fields.
    put(qint64(32));
    // The rate is a floating-point number in the file. Casting its bits to an integer lets the
    // same byte swap apply without converting the value.
    put(std::bit_cast<quint64>(16000.0));
    bytes.append("aac ");
    put(quint32(0));
    put(quint32(0));
    put(quint32(1024));
    put(quint32(1));
    put(quint32(0));
    bytes.append("pakt");
    // Two 8-byte and two 4-byte fields, 24 bytes in all.
    put(qint64(24));
    put(qint64(194));
    // The frames that count: 198400 / 16000 = 12.4 seconds. The 194 packets of 1024 frames would
    // hold 198656, slightly more, because the last packet is not full.
    put(qint64(198400));
    put(qint32(0));
    put(qint32(0));
    bytes.append("data");
    // A size of -1 means the audio data runs to the end of the file, so a reader cannot step over
    // this chunk by its size. The packet table has to come before it here.
    put(qint64(-1));
    put(quint32(0));
    bytes.append(QByteArray(100, '\0'));
    return bytes;
}

TEST(MessageKinds, EachRowReadsAsWhatItIs)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(kAnn);
    const qint64 bo = fixture.addHandle(QStringLiteral("+15550100"));
    const qint64 chat = fixture.addChat(QStringLiteral("chat1"), {ann, bo}, QStringLiteral("Ski"));
    // Makes a group event without text, sent by Ann. Cases add further edits with another call to
    // with(), and both edits must reach the row: the expected wording needs the item type from
    // here and the handle or title from there. A later fromMe() replaces the sender.
    const auto event = [&](int item, int action) {
        return MessageSpec().rawText(std::nullopt).from(ann).inChat(chat).with([=](chatdb::MessageRow &row) {
            row.itemType = item;
            row.groupActionType = action;
        });
    };
    struct Case {
        MessageSpec row;
        QString expected; // kind and wording
    };
    qint64 second = 100;
    // Gives a later second on every call, starting at 101. Clauses in a braced list are evaluated
    // left to right, so the cases are dated in the order they are listed and message i can be
    // matched with case i.
    const auto next = [&second] { return at(++second); };
    // Long enough to be cut and with a second line, so the quote has to drop both the rest of the
    // line and what follows the line break.
    const QString fromLongAgo = QStringLiteral("a very long first line that goes on and on well past what a quote header can hold in one line\nsecond");
    // Dated 100, one second before the range read below begins, so the reply must fetch its
    // original from outside the range.
    const qint64 original =
        fixture.addMessage(MessageSpec().text(fromLongAgo).from(bo).inChat(chat).at(at(100)).with(guid("G-ORIGINAL")));
    // Expected strings join the kind, the text or wording, and then the effect, service mark and
    // reply line where a row has them. The same type 1 event reads differently by its handle:
    // another person was added, while the sender's own handle means a changed number. Type 9
    // stands for a type without wording of its own, which must still show its numbers.
    const QList<Case> cases{
        {event(1, 0).at(next()).with([bo](chatdb::MessageRow &row) { row.otherHandle = bo; }),
         "group_event|ann@x.org added +15550100"},
        {event(1, 1).at(next()).fromMe().with([bo](chatdb::MessageRow &row) { row.otherHandle = bo; }),
         "group_event|You removed +15550100 from the conversation"},
        {event(1, 0).at(next()).with([ann](chatdb::MessageRow &row) { row.otherHandle = ann; }),
         "group_event|ann@x.org changed their number"},
        {event(2, 0).at(next()).with([](chatdb::MessageRow &row) { row.groupTitle = QStringLiteral("Ski Trip 2025"); }),
         "group_event|ann@x.org named the conversation \u201CSki Trip 2025\u201D"},
        {event(2, 0).at(next()), "group_event|ann@x.org removed the conversation's name"},
        {event(3, 0).at(next()), "group_event|ann@x.org left the conversation"},
        {event(3, 1).at(next()), "group_event|ann@x.org changed the group photo"},
        {event(3, 2).at(next()), "group_event|ann@x.org removed the group photo"},
        {event(3, 4).at(next()), "group_event|ann@x.org changed the background"},
        {event(3, 6).at(next()), "group_event|ann@x.org removed the background"},
        {event(4, 0).at(next()), "group_event|ann@x.org started sharing their location"},
        {event(5, 0).at(next()), "group_event|ann@x.org kept an audio or video message"},
        {event(6, 0).at(next()), "group_event|ann@x.org started FaceTime or SharePlay"},
        {event(9, 2).at(next()), "group_event|ann@x.org changed the conversation (an event of type 9, action 2)"},
        {MessageSpec().rawText(QStringLiteral("\uFFFD")).from(ann).inChat(chat).at(next()).with([](chatdb::MessageRow &row) {
             row.balloonBundleId = QStringLiteral("com.apple.messages.MSMessageExtensionBalloonPlugin:0000000000:"
                                                  "com.apple.PassbookUIService.PeerPaymentMessagesExtension");
             // The row's text is just a replacement character, so the words after the app's name
             // can come only from this payload.
             row.payloadData = appPayload(QStringLiteral("Sent $20 with Apple Pay."));
         }),
         "app_message|Apple Pay \u00B7 Sent $20 with Apple Pay."},
        {MessageSpec().rawText(QStringLiteral("\uFFFC")).fromMe().inChat(chat).at(next()).with([](chatdb::MessageRow &row) {
             row.balloonBundleId = QStringLiteral("com.apple.Handwriting.HandwritingProvider");
         }),
         "app_message|Handwriting"},
        {MessageSpec().text("boom").fromMe().inChat(chat).at(next()).with([](chatdb::MessageRow &row) {
             row.expressiveSendStyleId = QStringLiteral("com.apple.messages.effect.CKConfettiEffect");
         }),
         "message|boom|Sent with Confetti"},
        {MessageSpec().text("shh").fromMe().inChat(chat).at(next()).with([](chatdb::MessageRow &row) {
             row.expressiveSendStyleId = QStringLiteral("com.apple.MobileSMS.expressivesend.invisibleink");
         }),
         "message|shh|Sent with Invisible Ink"},
        {MessageSpec().text("by text").from(bo).inChat(chat).at(next()).service(QStringLiteral("SMS")), "message|by text|SMS"},
        {MessageSpec().text("agreed").from(ann).inChat(chat).at(next()).with([](chatdb::MessageRow &row) {
             // The thread originator decides what is quoted. The other guid names no row, so
             // following it instead would give the wording for a lost message. The quote keeps the
             // line up to "can" and drops "hold" whole.
             row.threadOriginatorGuid = QStringLiteral("G-ORIGINAL");
             row.threadOriginatorPart = QStringLiteral("0:0:8");
             row.replyToGuid = QStringLiteral("G-NOT-THE-ORIGINAL"); // the message before, as libraries store it
         }),
         "reply|agreed|\u21B3 reply to +15550100: \u201Ca very long first line that goes on and on well past what a quote "
         "header can\u2026\u201D"},
        {MessageSpec().text("lost").from(ann).inChat(chat).at(next()).with([](chatdb::MessageRow &row) {
             row.threadOriginatorGuid = QStringLiteral("G-NOWHERE");
         }),
         "reply|lost|\u21B3 reply to a message that is no longer in the library"},
    };
    QList<qint64> rows;
    for (const Case &each : cases)
        rows.append(fixture.addMessage(each.row));
    // Added after the cases and dated last, so it is the final message read and leaves the case
    // indexes alone.
    const qint64 voice = fixture.addMessage(MessageSpec().rawText(QStringLiteral("\uFFFC")).fromMe().inChat(chat).at(next()).with(
        [](chatdb::MessageRow &row) { row.isAudioMessage = true; }));
    fixture.addAttachment(voice, {.fileName = QStringLiteral("Audio Message.caf"),
                                  .mimeType = QStringLiteral("audio/x-caf"),
                                  .contents = voiceRecording()});
    fixture.close();

    const DatabaseService service(fixture.databasePath());
    // From the reply on: the original lies outside the range, and is still quoted.
    const ConversationRange group{.key = QStringLiteral("chat1"), .chatRowId = chat, .isGroup = true,
                                  .start = LibraryTest::dateAt(101), .end = std::nullopt};
    const QList<Message> messages = resultOf(service.getAllMessages(group, false, nullptr));
    // Stops the test on a wrong count, since the loop below indexes both lists with the same
    // number. The extra one is the voice message.
    ASSERT_EQ(messages.size(), cases.size() + 1);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Message &message = messages.at(i);
        QStringList read{MessageWording::kindName(message)};
        if (message.kind == MessageKind::GroupEvent)
            read.append(MessageWording::groupEventText(message));
        else if (message.kind == MessageKind::AppMessage)
            read.append(MessageWording::appCardText(*message.app));
        else
            read.append(message.displayText());
        if (message.effect)
            read.append(MessageWording::effectNote(*message.effect));
        // The mark is empty for a message of the conversation's usual service, given here as
        // iMessage. Only the case stored as SMS expects one.
        if (const QString mark = MessageWording::serviceMark(message.service, QStringLiteral("iMessage")); !mark.isEmpty())
            read.append(mark);
        if (message.replyTo)
            read.append(MessageWording::replyLine(*message.replyTo));
        EXPECT_EQ(read.join(QLatin1Char('|')).toStdString(), cases.at(i).expected.toStdString()) << i;
    }
    // The second case from the end is the reply whose original exists; keep these two replies last
    // in the list, or adjust the index.
    EXPECT_EQ(messages.at(cases.size() - 2).replyTo->rowid, original);
    const Message &recording = messages.constLast();
    EXPECT_TRUE(recording.isVoice);
    // The recording lasts 12.4 seconds, shown as whole seconds.
    EXPECT_EQ(MessageWording::voiceLabel(recording.voiceSeconds), QStringLiteral("Voice message, 0:12"));
}

TEST(VoiceDuration, ReadsOnlyWhatItCanTrust)
{
    QByteArray good = voiceRecording();
    // Takes the bytes by value because QBuffer needs a modifiable array, which must live as long
    // as the buffer reading it.
    const auto secondsOf = [](QByteArray bytes) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return VoiceDuration::ofCaf(buffer);
    };
    EXPECT_EQ(secondsOf(good), 12);
    // Twenty bytes hold the 8-byte file header and the 12-byte chunk header, so the sample rate
    // that should follow is missing entirely. The result must be no duration, not zero.
    EXPECT_EQ(secondsOf(good.left(20)), std::nullopt);             // cut inside the description
    EXPECT_EQ(secondsOf(QByteArray("RIFF") + good.mid(4)), std::nullopt); // not a Core Audio file
    QByteArray noRate = good;
    // Bytes 20 to 27 hold the sample rate. Frames are divided by it, so a rate of zero has to be
    // refused before the division.
    noRate.replace(20, 8, QByteArray(8, '\0'));
    EXPECT_EQ(secondsOf(noRate), std::nullopt);
}

TEST(ReplyQuotes, FirstLinesAreCutBetweenCharacters)
{
    EXPECT_EQ(ReplyQuotes::firstLine(QStringLiteral("  short\nsecond")), QStringLiteral("short"));
    // Three emoji held together by zero-width joiners: eight UTF-16 units that show as one
    // character. After 78 letters they fill units 78 to 85, so a cut inside that stretch would
    // leave part of the family behind.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString line = QString(78, QLatin1Char('a')) + family + QStringLiteral(" tail");
    // The whole family is dropped rather than split, and the ellipsis follows the letters
    // directly.
    EXPECT_EQ(ReplyQuotes::firstLine(line), QString(78, QLatin1Char('a')) + QStringLiteral("\u2026"));
}

} // namespace

namespace {

TEST(MessageKinds, SearchFindsAppCaptionsButNeverReactions)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(kAnn);
    const qint64 chat = fixture.addChat(kAnn, {ann});
    const qint64 dinner =
        fixture.addMessage(MessageSpec().text("dinner at eight").from(ann).inChat(chat).at(at(200)).with(guid("G-DINNER")));
    // Its stored text contains both "dinner" and "Loved", so a search over raw text would find it
    // for either word.
    fixture.addMessage(MessageSpec()
                           .textOnly(QStringLiteral("Loved \u201Cdinner at eight\u201D"))
                           .fromMe()
                           .inChat(chat)
                           .at(at(201))
                           .with(reaction("p:0/G-DINNER", 2000)));
    const qint64 paid = fixture.addMessage(
        MessageSpec().rawText(QStringLiteral("\uFFFC")).fromMe().inChat(chat).at(at(202)).with([](chatdb::MessageRow &row) {
            row.balloonBundleId = QStringLiteral("com.apple.messages.MSMessageExtensionBalloonPlugin:0:"
                                                 "com.apple.PassbookUIService.PeerPaymentMessagesExtension");
            row.payloadData = appPayload(QStringLiteral("Sent $20 for dinner with Apple Pay."));
        }));
    fixture.close();
    const DatabaseService service(fixture.databasePath());
    const auto hits = [&service](const char *query) {
        QList<qint64> ids;
        for (const SearchResult &hit : resultOf(service.searchMessages(SearchQuery::parse(query), {}, false)))
            ids.append(hit.rowid);
        return ids;
    };
    // Newest first: the payment at 202 comes before the message at 200. The payment's own text is
    // a placeholder, so its match has to come from the caption in the payload.
    EXPECT_EQ(hits("dinner"), QList<qint64>({paid, dinner}));
    EXPECT_EQ(hits("apple pay"), QList<qint64>({paid}));
    EXPECT_EQ(hits("loved"), QList<qint64>());
}

} // namespace
