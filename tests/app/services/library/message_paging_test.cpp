/*
 * Tests how conversations are read from a message library: page by page, as a whole, by position
 * and by count, along with the text, sender names, attachments and edits the messages carry. A
 * test fills a ChatDbFixture, closes it and reads the file through DatabaseService or, for the
 * last test, through MessagePaging on a read-only connection. Results are checked against literal
 * values, against another way of loading the same rows, or against the simple reference queries in
 * PlainQueries. Pages are chronological inside whichever end they are counted from, while
 * whole-conversation reads follow the requested order, which is why several tests reverse a list
 * before comparing.
 */
#include "app/services/library_test_support.h"
#include "app/services/plain_queries.h"
#include "models/apple_timestamp.h"
#include "services/library/attachment_details.h"
#include "services/library/contact_lookup_service.h"
#include "services/library/database_service.h"
#include "services/library/message_paging.h"
#include "support/qt_print.h"

#include <QSet>

#include <algorithm>

using LibraryTest::at;
using LibraryTest::attachment;
using LibraryTest::resultOf;

namespace {

QList<qint64> idsOf(const QList<Message> &messages)
{
    QList<qint64> ids;
    for (const Message &message : messages)
        ids.append(message.rowid);
    return ids;
}

// Both ends are included, so range(251, 450) has 200 ids. A first id above the last gives an empty
// list.
QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

// One person with 450 direct messages, one a second, row ids 1…450.
class LongConversation : public ::testing::Test {
protected:
    // Runs once for the suite, whose tests then only read the library. The inserts share one
    // transaction, which must be committed before the fixture is closed.
    static void SetUpTestSuite()
    {
        fixture = new ChatDbFixture;
        const qint64 ann = fixture->addHandle(QStringLiteral("ann@x.org"));
        fixture->database().exec("BEGIN");
        // Message i gets row id i and date 1000 + i. The tests turn ids into positions and dates
        // by this rule, so the loop must stay the first and only source of messages.
        for (int i = 1; i <= 450; ++i)
            fixture->addMessage(MessageSpec().textOnly(QString::number(i)).from(ann).at(at(1000 + i)));
        fixture->database().exec("COMMIT");
        fixture->close();
    }
    static void TearDownTestSuite() { delete fixture; }

    // Returns row ids in the order the service gave them, without sorting, so a comparison also
    // checks the order inside the page.
    static QList<qint64> page(int offset, bool newestFirst)
    {
        const DatabaseService service(fixture->databasePath());
        return idsOf(resultOf(
            service.getMessages({.key = QStringLiteral("ann@x.org")},
                                {.limit = 200, .offset = offset, .newestFirst = newestFirst}, nullptr)));
    }

    static inline ChatDbFixture *fixture = nullptr;
};

TEST_F(LongConversation, NewestPagesComeInChronologicalOrderWithinEachPage)
{
    // With newestFirst the offset counts back from message 450, yet each page reads upwards:
    // offset 0 gives 251 to 450 and offset 200 gives 51 to 250. The last page is short, holding
    // the remaining 50.
    EXPECT_EQ(page(0, true), range(251, 450));
    EXPECT_EQ(page(200, true), range(51, 250));
    EXPECT_EQ(page(400, true), range(1, 50));
    EXPECT_EQ(page(0, false), range(1, 200));
}

TEST_F(LongConversation, PositionsCountFromEitherEnd)
{
    const DatabaseService service(fixture->databasePath());
    const ConversationRange ann{.key = QStringLiteral("ann@x.org")};
    // Positions start at 0 at the chosen end, so the two for one message add up to 449. Message
    // 100 has 350 newer ones, hence 350 from the newest.
    EXPECT_EQ(resultOf(service.positionOfMessage(ann, 450, true)), 0);
    EXPECT_EQ(resultOf(service.positionOfMessage(ann, 450, false)), 449);
    EXPECT_EQ(resultOf(service.positionOfMessage(ann, 100, true)), 350);
    // An id outside the conversation has no position at all. Null keeps it apart from position 0,
    // which is a real place.
    EXPECT_EQ(resultOf(service.positionOfMessage(ann, 9999, true)), std::nullopt);
    // Dates 1100…1200 (messages 100…200), counted within the range.
    const ConversationRange window{.key = ann.key, .start = LibraryTest::dateAt(1100), .end = std::nullopt};
    // The start date is inclusive: message 100 is dated exactly 1100 and comes first, while
    // message 99, a second earlier, is outside and has no position.
    EXPECT_EQ(resultOf(service.positionOfMessage(window, 100, false)), 0);
    EXPECT_EQ(resultOf(service.positionOfMessage(window, 99, false)), std::nullopt);
    EXPECT_EQ(resultOf(service.positionOfMessage({.key = QStringLiteral("nobody")}, 100, true)),
              std::nullopt);
}

TEST_F(LongConversation, PlacesAreReadInChunksAcrossTheirBoundaries)
{
    // Known ids come first and unknown ones after them, so a lookup done in chunks must cope with
    // a chunk that finds some rows or none.
    QList<qint64> wanted = range(1, 450) + range(1001, 1750); // 1,200 ids, 750 unknown
    const QHash<qint64, MessagePlace> places =
        resultOf(DatabaseService(fixture->databasePath()).placeMessages(wanted));
    // Unknown ids are left out of the result rather than given an empty place.
    EXPECT_EQ(places.size(), 450);
    // The first, a middle and the last known id. None of these messages was put in a chat, so the
    // conversation has to come from the sender's handle.
    for (qint64 id : {1, 200, 450}) {
        EXPECT_EQ(places.value(id).conversationId, QStringLiteral("ann@x.org"));
        EXPECT_EQ(places.value(id).date, LibraryTest::dateAt(1000 + id));
    }
}

// Many messages share few dates: pages must still neither overlap nor skip.
TEST(Paging, EqualDatesPageWithoutOverlapOrGapInBothOrders)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 chat = fixture.addChat(QStringLiteral("ann@x.org"), {ann});
    // Forty messages over three dates, 14, 13 and 13 to a date, so pages of seven are bound to end
    // in the middle of a date. Without the row id as second sort key, the order of equal dates
    // would be open and could differ from one query to the next.
    for (int i = 0; i < 40; ++i) {
        MessageSpec message = MessageSpec().textOnly(QString::number(i)).at(at(100 + i % 3)).inChat(chat);
        fixture.addMessage(i % 2 ? message.from(ann) : message.fromMe());
    }
    fixture.close();
    const DatabaseService service(fixture.databasePath());
    for (bool newestFirst : {true, false}) {
        QList<qint64> seen;
        // Six pages, at offsets 0 to 35; the last one holds the remaining five messages.
        for (int offset = 0; offset < 40; offset += 7) {
            const QList<Message> page = resultOf(
                service.getMessages({.key = QStringLiteral("ann@x.org")},
                                    {.limit = 7, .offset = offset, .newestFirst = newestFirst}, nullptr));
            // Compares date and row id together, strictly, so a repeated row or a tie in the wrong
            // order fails as well.
            for (qsizetype i = 1; i < page.size(); ++i) // chronological within a page
                EXPECT_LT(std::pair(page[i - 1].date, page[i - 1].rowid),
                          std::pair(page[i].date, page[i].rowid));
            seen += idsOf(page);
        }
        // Forty different ids show that nothing was skipped; the plain count of forty in the next
        // check shows that nothing came twice.
        EXPECT_EQ(QSet<qint64>(seen.begin(), seen.end()).size(), 40) << "newestFirst " << newestFirst;
        EXPECT_EQ(seen.size(), 40);
    }
}

TEST(Paging, OneToOneConversationsFollowTheirHandles)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 bob = fixture.addHandle(QStringLiteral("bob@x.org"));
    // Ann and Bob share the group, so the test can tell messages selected by sender from messages
    // selected by chat.
    const qint64 group = fixture.addChat(QStringLiteral("chat7"), {ann, bob});
    fixture.addChat(QStringLiteral("carl@x.org"));
    const qint64 direct =
        fixture.addMessage(MessageSpec().textOnly(QStringLiteral("direct")).from(ann).at(at(1)));
    const qint64 inGroup = fixture.addMessage(
        MessageSpec().textOnly(QStringLiteral("to all")).from(ann).at(at(2)).inChat(group));
    const qint64 bobs =
        fixture.addMessage(MessageSpec().textOnly(QStringLiteral("bob")).from(bob).at(at(3)).inChat(group));
    // Sent by me, with neither handle nor chat, so it belongs to no conversation asked for here.
    // It must not be picked up for Carl merely because a chat has his address.
    fixture.addMessage(MessageSpec().textOnly(QStringLiteral("carl")).fromMe().at(at(4)));
    fixture.close();
    const DatabaseService service(fixture.databasePath());
    const MessagePageRequest all{.limit = 50, .offset = 0, .newestFirst = true};
    // What the person sent in a group also shows in their one-to-one conversation.
    EXPECT_EQ(idsOf(resultOf(service.getMessages({.key = QStringLiteral("ann@x.org")}, all, nullptr))),
              (QList<qint64>{direct, inGroup}));
    // A key without a handle row has no messages, even with a chat of that name.
    EXPECT_TRUE(resultOf(service.getMessages({.key = QStringLiteral("carl@x.org")}, all, nullptr)).isEmpty());
    // A group is selected by its chat row, so Ann's direct message stays out and Bob's comes in.
    // The result is chronological although the request counts from the newest.
    EXPECT_EQ(idsOf(resultOf(service.getMessages(
                  {.key = QStringLiteral("chat7"), .chatRowId = group, .isGroup = true}, all, nullptr))),
              (QList<qint64>{inGroup, bobs}));
}

TEST(Paging, GroupSendersAreNamedByTheContactLookup)
{
    ChatDbFixture fixture;
    const qint64 mom = fixture.addHandle(QStringLiteral("+12025550143"));
    const qint64 stranger = fixture.addHandle(QStringLiteral("+15550000"));
    // Has a handle but is not in the member list of the chat below, like someone who wrote to the
    // group and later left it.
    const qint64 gone = fixture.addHandle(QStringLiteral("gone@x.org"));
    const qint64 group = fixture.addChat(QStringLiteral("chat1"), {mom, stranger});
    fixture.addMessage(MessageSpec().textOnly(QStringLiteral("a")).from(mom).at(at(1)).inChat(group));
    fixture.addMessage(MessageSpec().textOnly(QStringLiteral("b")).from(stranger).at(at(2)).inChat(group));
    fixture.addMessage(MessageSpec().textOnly(QStringLiteral("c")).from(gone).at(at(3)).inChat(group));
    fixture.addMessage(MessageSpec().textOnly(QStringLiteral("d")).fromMe().at(at(4)).inChat(group));
    fixture.close();
    // Filled with the built-in demo contacts, which must contain the first number under the name
    // Mom for the check below to hold.
    ContactLookupService contacts;
    contacts.seedForDemo();
    const QList<Message> page =
        resultOf(DatabaseService(fixture.databasePath())
                     .getMessages({.key = QStringLiteral("chat1"), .chatRowId = group, .isGroup = true},
                                  {.limit = 10, .offset = 0, .newestFirst = false}, &contacts));
    // The pages are read oldest first, so index 0 to 3 are the messages dated 1 to 4.
    ASSERT_EQ(page.size(), 4);
    EXPECT_EQ(page[0].senderName, QStringLiteral("Mom"));
    EXPECT_EQ(page[0].senderHandle, QStringLiteral("+12025550143"));
    // A member without a contact is shown by the handle itself, whereas a former member gets no
    // name. My own messages have none either, as they have no sender to look up.
    EXPECT_EQ(page[1].senderName, QStringLiteral("+15550000"));
    EXPECT_EQ(page[2].senderName, std::nullopt) << "no longer a member";
    EXPECT_EQ(page[3].senderName, std::nullopt);
}

TEST(Paging, TextsComeFromTheColumnOrTheAttributedBody)
{
    struct Case {
        const char *name;
        MessageSpec message;
        std::optional<QString> text;
    };
    // The text column wins unless it is blank and the body holds something; the blank text is kept
    // when there is nothing to replace it. Where neither source gives text the result is null, not
    // an empty string. In the last case one space remains between a and b, although cutting out
    // the placeholder alone would leave two.
    const QList<Case> cases{
        {"a blank text gives way to the body",
         MessageSpec().rawText(QStringLiteral(" ")).bodyOnly(QStringLiteral("word")), QStringLiteral("word")},
        {"spaces around a word stay", MessageSpec().text(QStringLiteral("  word  ")),
         QStringLiteral("  word  ")},
        {"only a body", MessageSpec().bodyOnly(QStringLiteral("from the body")),
         QStringLiteral("from the body")},
        {"neither", MessageSpec().rawText(std::nullopt).rawBody(std::nullopt), std::nullopt},
        {"a blank text without a body stays",
         MessageSpec().rawText(QStringLiteral(" ")).rawBody(std::nullopt), QStringLiteral(" ")},
        {"an undecodable body gives no text", MessageSpec().rawText(std::nullopt).rawBody(QByteArray("junk")),
         std::nullopt},
        {"placeholders are removed",
         MessageSpec().textOnly(QStringLiteral("a $(kIMTranscriptPluginBreadcrumbText) b")),
         QStringLiteral("a b")},
    };
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    // Builder calls change the object they are called on, so each spec is copied out of the
    // constant list first. Dates rise with the index, which lets the loop below match message i to
    // case i.
    for (qsizetype i = 0; i < cases.size(); ++i)
        fixture.addMessage(MessageSpec(cases[i].message).from(ann).at(at(i + 1)));
    fixture.close();
    const QList<Message> page =
        resultOf(DatabaseService(fixture.databasePath())
                     .getMessages({.key = QStringLiteral("ann@x.org")},
                                  {.limit = 50, .offset = 0, .newestFirst = false}, nullptr));
    ASSERT_EQ(page.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(page[i].text, cases[i].text) << cases[i].name;
}

TEST(Paging, MessagesCarryAttachmentsEditsAndUnsends)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 photo =
        fixture.addMessage(MessageSpec().textOnly(QStringLiteral("look")).from(ann).at(at(1)));
    const AddedAttachment picture =
        fixture.addAttachment(photo, attachment(QStringLiteral("a.jpg"), QStringLiteral("image/jpeg")));
    // Has neither a MIME type nor a transfer name, so the summary must take "z.pdf" from the
    // stored file name and call it a plain file.
    AttachmentSpec nameless = attachment(QStringLiteral("z.pdf"), std::nullopt);
    nameless.withTransferName = false;
    fixture.addAttachment(photo, nameless);
    fixture.addMessage(
        MessageSpec()
            .text(QStringLiteral("v3"))
            .from(ann)
            .at(at(2))
            .edited({QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3")}, at(3)));
    fixture.addMessage(MessageSpec().text(QStringLiteral("oops")).from(ann).at(at(4)).unsent(at(5)));
    fixture.close();
    const QList<Message> page =
        resultOf(DatabaseService(fixture.databasePath())
                     .getMessages({.key = QStringLiteral("ann@x.org")},
                                  {.limit = 50, .offset = 0, .newestFirst = false}, nullptr));
    ASSERT_EQ(page.size(), 3);
    // The summary lists both attachments in the order they were added, while the path is that of
    // the first one.
    EXPECT_EQ(page[0].attachmentInfo, QStringLiteral("Image: a.jpg, File: z.pdf"));
    EXPECT_EQ(page[0].attachmentPath, picture.path);
    // The history includes the current text as its last entry, so two edits give three versions.
    EXPECT_EQ(
        page[1].editHistory,
        (QList<EditHistoryEntry>{{QStringLiteral("v1")}, {QStringLiteral("v2")}, {QStringLiteral("v3")}}));
    EXPECT_EQ(page[1].dateEdited, LibraryTest::dateAt(3));
    // Unsent and edited are kept apart: a withdrawn message reports no edit history, not an empty
    // one.
    EXPECT_TRUE(page[2].isUnsent());
    EXPECT_EQ(page[2].editHistory, std::nullopt);
}

TEST(AttachmentPaths, LibraryNamesResolveBesideTheDatabaseOtherHomeNamesAgainstHome)
{
    const QString home = qEnvironmentVariable("HOME");
    // The library stores names relative to the home of the computer it was written on. For a
    // copied library that home may be elsewhere, so the part up to Messages is replaced by the
    // folder holding the database: with /data/old/library.db this becomes
    // /data/old/Attachments/a.jpg. Other names starting with ~ use the current home, and absolute
    // names stay as they are.
    const QString stored = QStringLiteral("~/Library/Messages/Attachments/a.jpg");
    const struct {
        const char *what;
        QString dbPath;
        QString filename;
        QString expected;
    } cases[] = {
        {"a Mac home's library", "/u/Library/Messages/chat.db", stored, "/u/Library/Messages/Attachments/a.jpg"},
        {"a copied Messages folder", "/media/backup/Messages/chat.db", stored,
         "/media/backup/Messages/Attachments/a.jpg"},
        {"a database under another name", "/data/old/library.db", stored, "/data/old/Attachments/a.jpg"},
        {"another home-relative name", "/media/backup/Messages/chat.db", "~/Downloads/b.png",
         home + "/Downloads/b.png"},
        {"an absolute name", "/media/backup/Messages/chat.db", "/abs/b.png", "/abs/b.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentPaths::resolve(c.filename, AttachmentPaths::messagesFolderOf(c.dbPath)), c.expected)
            << c.what;
    // Without a database folder to go by, the stored name falls back to the current home like
    // other names starting with ~.
    EXPECT_EQ(AttachmentPaths::resolve(stored, std::nullopt), home + "/Library/Messages/Attachments/a.jpg")
        << "no folder known";
}

TEST(Counting, TalliesImageMessagesAndAllMessagesInARange)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 chat = fixture.addChat(QStringLiteral("ann@x.org"), {ann});
    const qint64 group =
        fixture.addChat(QStringLiteral("chat1"), {ann, fixture.addHandle(QStringLiteral("b@x"))});
    // Two pictures on one message, so the tally must count messages with images and not the images
    // themselves.
    const qint64 image = fixture.addMessage(MessageSpec().textOnly(QStringLiteral("p")).from(ann).at(at(110)));
    fixture.addAttachment(image, attachment(QStringLiteral("p.png"), QStringLiteral("image/png")));
    fixture.addAttachment(image, attachment(QStringLiteral("q.png"), QStringLiteral("image/png")));
    const qint64 document =
        fixture.addMessage(MessageSpec().textOnly(QStringLiteral("d")).fromMe().at(at(120)).inChat(chat));
    fixture.addAttachment(document, attachment(QStringLiteral("d.pdf"), QStringLiteral("application/pdf")));
    fixture.addMessage(MessageSpec().textOnly(QStringLiteral("g")).from(ann).at(at(130)).inChat(group));
    fixture.close();
    const DatabaseService service(fixture.databasePath());
    // The first number counts messages with an image, the second all messages. Ann's three are the
    // picture, my reply with the document and her message in the group, which also belongs to her
    // one-to-one conversation.
    EXPECT_EQ(service.countMessages({.key = QStringLiteral("ann@x.org")}), (MessageTally{1, 3}));
    // Starting at 115 drops the picture dated 110 and keeps those dated 120 and 130.
    EXPECT_EQ(service.countMessages({.key = QStringLiteral("ann@x.org"), .start = LibraryTest::dateAt(115)}),
              (MessageTally{0, 2}));
    EXPECT_EQ(service.countMessages({.key = QStringLiteral("chat1"), .chatRowId = group, .isGroup = true}),
              (MessageTally{0, 1}));
    // An unknown key is a valid question with the answer zero, while a database that cannot be
    // opened gives null. Callers can thus tell an empty conversation from a failed read.
    EXPECT_EQ(service.countMessages({.key = QStringLiteral("nobody")}), (MessageTally{0, 0}));
    EXPECT_EQ(DatabaseService(fixture.root() + QStringLiteral("/missing.db"))
                  .countMessages({.key = QStringLiteral("a")}),
              std::nullopt);
}

// Loading a whole conversation in one pass gives what paging through it gives, page
// after page: the same rows, order, texts, attachments, edits and sender names. Enough
// rows that attachments are found in one pass rather than message by message.
TEST(AllMessages, EqualEveryPageJoinedInEitherOrder)
{
    ChatDbFixture fixture;
    // The same number has one handle per service. Both belong to a single conversation, so rows
    // from either must be merged in date order.
    const qint64 mom = fixture.addHandle(QStringLiteral("+12025550143"));
    const qint64 momSms = fixture.addHandle(QStringLiteral("+12025550143"), QStringLiteral("SMS"));
    const qint64 bob = fixture.addHandle(QStringLiteral("bob@x.org"));
    const qint64 chat = fixture.addChat(QStringLiteral("+12025550143"), {mom});
    const qint64 group = fixture.addChat(QStringLiteral("chat5"), {mom, bob});
    fixture.database().exec("BEGIN");
    // The steps 4, 5, 7, 11 and 13 share no factor, so the features meet in many combinations: row
    // 77 is edited and has a picture, row 143 is both edited and unsent, and row 0 has everything.
    // Rows divisible by 21 are also divisible by 7 and so carry two attachments, which tests their
    // order.
    for (int i = 0; i < 1300; ++i) {
        MessageSpec message;
        if (i % 5 == 0)
            message.bodyOnly(QStringLiteral("body %1").arg(i));
        else
            message.textOnly(QStringLiteral("text %1").arg(i));
        // Integer division gives rows 0 to 2 the date 1000, rows 3 to 5 the date 1001, and so on
        // up to 1433. Page limits can therefore fall between messages of equal date.
        message.at(at(1000 + i / 3)); // three messages share each date
        // The four groups are Mom without a chat, me in the direct chat, a group message from Bob
        // or Mom, and Mom by SMS. Mom's 162 group messages appear in both conversations, so the
        // direct one has 1137 items and the group 325.
        switch (i % 4) {
        case 0:
            message.from(mom);
            break;
        case 1:
            message.fromMe().inChat(chat);
            break;
        case 2:
            message.from(i % 8 == 2 ? bob : mom).inChat(group);
            break;
        default:
            message.from(momSms).inChat(chat);
            break;
        }
        if (i % 11 == 0)
            message.edited({QStringLiteral("first %1").arg(i), QStringLiteral("text %1").arg(i)},
                           at(5000 + i));
        if (i % 13 == 0)
            message.unsent(at(6000 + i));
        const qint64 id = fixture.addMessage(message);
        if (i % 7 == 0)
            fixture.addAttachment(id,
                                  attachment(QStringLiteral("p%1.jpg").arg(i), QStringLiteral("image/jpeg")));
        if (i % 21 == 0)
            fixture.addAttachment(id, attachment(QStringLiteral("d%1.pdf").arg(i), std::nullopt));
    }
    fixture.database().exec("COMMIT");
    fixture.close();
    ContactLookupService contacts;
    contacts.seedForDemo();
    const DatabaseService service(fixture.databasePath());
    // Both conversations, whole and limited by date, with one range closed at both ends and one
    // open at the end.
    const QList<ConversationRange> ranges{
        {.key = QStringLiteral("+12025550143")},
        {.key = QStringLiteral("+12025550143"),
         .start = LibraryTest::dateAt(1050),
         .end = LibraryTest::dateAt(1300)},
        {.key = QStringLiteral("chat5"), .chatRowId = group, .isGroup = true},
        {.key = QStringLiteral("chat5"),
         .chatRowId = group,
         .isGroup = true,
         .start = LibraryTest::dateAt(1100)},
    };
    for (const ConversationRange &range : ranges) {
        QList<Message> paged;
        // A page with fewer than 200 rows is the last. If the total were a multiple of 200, one
        // more request would return an empty page and end the loop; the full direct conversation
        // takes six requests, the last giving 137 rows.
        for (int offset = 0;; offset += 200) {
            const QList<Message> page = resultOf(service.getMessages(
                range, {.limit = 200, .offset = offset, .newestFirst = false}, &contacts));
            paged += page;
            if (page.size() < 200)
                break;
        }
        // Guards against a range that selects next to nothing, where two nearly empty lists would
        // agree and prove little.
        ASSERT_GT(paged.size(), 100) << range.key.toStdString();
        // Compares whole messages and not just ids, so a difference in text, names, attachments or
        // edits shows up too.
        EXPECT_EQ(resultOf(service.getAllMessages(range, false, &contacts)), paged)
            << range.key.toStdString();
        // Newest first means truly descending here. Pages keep their rows chronological in either
        // direction, so the joined list is turned around for this comparison.
        std::reverse(paged.begin(), paged.end());
        EXPECT_EQ(resultOf(service.getAllMessages(range, true, &contacts)), paged) << range.key.toStdString();
    }
    EXPECT_TRUE(
        resultOf(service.getAllMessages({.key = QStringLiteral("nobody")}, true, &contacts)).isEmpty());
}

// The narrow ordered selection and the whole-conversation statement give the same rows
// in the same order as the full-row base query, for every range and both orders, on
// rows that stress the order (equal dates, no date, a message in two chats) and join
// rows whose message_date was left 0 or NULL, as older libraries have them, dates in
// seconds among those in nanoseconds, dates stored as real numbers, and join rows whose
// message is gone. The counts of the export dialog count the same rows.
TEST(PagingEquivalence, NarrowSelectionMatchesTheFullRowQuery)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    // Ann has two handles and two chats, one pair per service, all under the same address. Rows
    // from both must come out as one conversation.
    const qint64 annSms = fixture.addHandle(QStringLiteral("ann@x.org"), QStringLiteral("SMS"));
    const qint64 bob = fixture.addHandle(QStringLiteral("bob@x.org"));
    const qint64 chat = fixture.addChat(QStringLiteral("ann@x.org"), {ann});
    const qint64 smsChat =
        fixture.addChat(QStringLiteral("ann@x.org"), {annSms}, std::nullopt, QStringLiteral("SMS"));
    const qint64 group = fixture.addChat(QStringLiteral("chat9"), {ann, bob});
    QSet<qint64> withPicture;
    // Row ids are i + 1, which the id conditions in the statements below rely on. Dates repeat
    // every five rows, so twelve messages share each date before those statements change some.
    for (int i = 0; i < 60; ++i) {
        MessageSpec message = MessageSpec().textOnly(QString::number(i)).at(at(100 + i % 5));
        switch (i % 6) {
        case 0:
            message.from(ann);
            break;
        case 1:
            message.fromMe().inChat(chat);
            break;
        case 2:
            // In two chats of the same address at once, so a join over the chats meets this
            // message twice and must still give it once.
            message.from(annSms).inChat(smsChat).inChat(chat);
            break;
        case 3:
            message.from(ann).inChat(group);
            break;
        case 4:
            message.from(bob).inChat(group);
            break;
        default:
            message.fromMe().inChat(smsChat);
            break;
        }
        const qint64 id = fixture.addMessage(message);
        // Both files are named .png, but the one with remainder 0 is stored as text/plain. It is
        // left out of withPicture, so the tally has to go by the stored type and not by the file
        // name.
        if (i % 7 < 2) {
            fixture.addAttachment(id, attachment(QStringLiteral("p%1.png").arg(i),
                                                 i % 7 ? QStringLiteral("image/png") : QStringLiteral("text/plain")));
            if (i % 7)
                withPicture.insert(id);
        }
    }
    // Rows 11, 22, 33, 44 and 55 lose their date in both tables. The next two statements spoil
    // join dates alone: row 4 keeps its date in message but has 0 in the join, so sorting by the
    // join's copy without a fallback would misplace it. The order matters where conditions
    // overlap, as for row 36, which ends as NULL rather than 0.
    fixture.database().exec("UPDATE message SET date = NULL WHERE ROWID % 11 = 0");
    fixture.database().exec("UPDATE chat_message_join SET message_date = NULL WHERE message_id % 11 = 0");
    fixture.database().exec("UPDATE chat_message_join SET message_date = 0 WHERE message_id % 4 = 0");
    fixture.database().exec("UPDATE chat_message_join SET message_date = NULL WHERE message_id % 9 = 0");
    // Dates stored in seconds, as old libraries did, between those in nanoseconds.
    fixture.database().exec("UPDATE message SET date = date / 1000000000 WHERE ROWID % 5 = 2");
    // The same change for the join's copy, so both tables agree on the unit. The last condition
    // passes over dates that were left 0 or NULL.
    fixture.database().exec("UPDATE chat_message_join SET message_date = message_date / 1000000000 "
                            "WHERE message_id % 5 = 2 AND message_date > 0");
    // Dates stored as real numbers, between whole values that other rows hold.
    fixture.database().exec("UPDATE message SET date = date + 0.5 WHERE ROWID % 13 = 1");
    // Without the condition on positive dates a 0 would become 0.5 and no longer count as a date
    // that was left out.
    fixture.database().exec("UPDATE chat_message_join SET message_date = message_date + 0.5 "
                            "WHERE message_id % 13 = 1 AND message_date > 0");
    // Join rows whose message is gone, dated and not.
    for (const qint64 chatId : {chat, group}) {
        // Message ids run to 60, so ids from a thousand times the chat id match no message. One
        // row is dated in the middle of the others and one has 0, so each could take up a place in
        // a page or a count if the join table were trusted alone. The explicit qint64 keeps both
        // pairs of one type, as the braced list needs.
        for (const auto &[message, date] :
             {std::pair{chatId * 1000, at(102)}, std::pair{chatId * 1000 + 1, qint64(0)}})
            fixture.database().exec(
                QStringLiteral("INSERT INTO chat_message_join (chat_id, message_id, message_date) "
                               "VALUES (%1, %2, %3)")
                    .arg(chatId)
                    .arg(message)
                    .arg(date)
                    .toStdString());
    }
    fixture.close();
    const auto db = LibraryTest::readOnly(fixture.databasePath());
    const QList<ConversationRange> ranges{
        {.key = QStringLiteral("ann@x.org")},
        {.key = QStringLiteral("ann@x.org"), .start = LibraryTest::dateAt(101), .end = LibraryTest::dateAt(103)},
        {.key = QStringLiteral("bob@x.org")},
        {.key = QStringLiteral("chat9"), .chatRowId = group, .isGroup = true},
        {.key = QStringLiteral("chat9"), .chatRowId = group, .isGroup = true, .end = LibraryTest::dateAt(102)},
    };
    for (const ConversationRange &range : ranges) {
        for (bool newestFirst : {true, false}) {
            // The reference order, running from the newest down when newestFirst is set. Later
            // checks index into it to find neighbours of a page.
            const QList<qint64> all = PlainQueries::messageIds(*db, range, newestFirst);
            EXPECT_EQ(idsOf(MessagePaging::all(*db, range, newestFirst, std::nullopt)), all);
            // The first page, one that overlaps it, and one far into the range. In a short
            // conversation the last offset lies past the end and the page has to be empty.
            for (int offset : {0, 7, 35}) {
                QList<qint64> page = PlainQueries::messageIds(*db, range, newestFirst, 9, offset);
                // The reference query returns the rows in query order, while a page is always
                // given chronologically.
                if (newestFirst)
                    std::reverse(page.begin(), page.end());
                EXPECT_EQ(idsOf(MessagePaging::page(
                              *db, range, {.limit = 9, .offset = offset, .newestFirst = newestFirst},
                              std::nullopt)),
                          page);
                // Continuing after the message before the page, or ending before the one
                // after it, gives the same page; the offset is then not applied.
                if (offset > 0 && offset <= all.size()) {
                    // No conversation here has 1000 messages, so an offset wrongly applied would
                    // give an empty page. The row id names the message just ahead of the page in
                    // reading direction; with offset 7 that is all[6].
                    EXPECT_EQ(idsOf(MessagePaging::page(*db, range,
                                                        {.limit = 9, .offset = 1000, .newestFirst = newestFirst,
                                                         .after = all[offset - 1]},
                                                        std::nullopt)),
                              page);
                }
                // Around the page's fourth message (or its first), three ahead of it.
                if (offset + 3 < all.size()) {
                    // With three messages ahead of it, all[offset + 3] puts the start of the page
                    // back at the offset. The bound on the size keeps the index valid.
                    EXPECT_EQ(idsOf(MessagePaging::page(*db, range,
                                                        {.limit = 9, .offset = 1000, .newestFirst = newestFirst,
                                                         .around = all[offset + 3], .ahead = 3},
                                                        std::nullopt)),
                              page);
                }
                if (offset + 9 < all.size()) {
                    // The page ends just before this message and so holds the nine rows from the
                    // offset on. It is tried only where a message follows the page.
                    EXPECT_EQ(idsOf(MessagePaging::page(*db, range,
                                                        {.limit = 9, .offset = 1000, .newestFirst = newestFirst,
                                                         .before = all[offset + 9]},
                                                        std::nullopt)),
                              page);
                }
            }
            // A message no longer in the conversation falls back to the offset.
            QList<qint64> second = PlainQueries::messageIds(*db, range, newestFirst, 9, 9);
            if (newestFirst)
                std::reverse(second.begin(), second.end());
            EXPECT_EQ(idsOf(MessagePaging::page(
                          *db, range, {.limit = 9, .offset = 9, .newestFirst = newestFirst, .after = 999999},
                          std::nullopt)),
                      second);
            // Position and order must be inverses for every row, including those with equal,
            // missing or mixed-unit dates; a jump to a message would otherwise open the wrong
            // page.
            for (qsizetype position = 0; position < all.size(); ++position)
                EXPECT_EQ(MessagePaging::positionOf(*db, range, all[position], newestFirst), position);
        }
        // The direction makes no difference to a count. Pictures are counted from the ids of the
        // reference query, so a message found through two chats, or a join row without a message,
        // would show up as a wrong tally.
        const QList<qint64> ids = PlainQueries::messageIds(*db, range, true);
        const qint64 pictures =
            std::count_if(ids.cbegin(), ids.cend(), [&](qint64 id) { return withPicture.contains(id); });
        EXPECT_EQ(MessagePaging::tally(*db, range), (MessageTally{pictures, ids.size()}));
    }
}

} // namespace
