/*
 * Checks how the sidebar's conversation list is built from handles, chats, members and messages. A
 * table of small libraries gives the expected rows, and each runs through two tests: one asks the
 * service for the merged conversations, the other compares the raw rows of the single-pass reader
 * with those of plain grouped queries. Further tests feed that comparison with damaged dates,
 * broken joins and extreme row ids. The last ones drop a table, to show which loss still leaves a
 * list and which one fails the future. Each library is built and closed before anything reads it.
 */
#include "app/services/library_test_support.h"
#include "app/services/plain_queries.h"
#include "services/library/database_service.h"
#include "support/qt_print.h"

#include <functional>
#include <limits>

using LibraryTest::at;
using LibraryTest::resultOf;

namespace {

// A conversation as the sidebar shows it: key, service, name, group flag, last date in
// library seconds (absent when undated), participants.
struct Row {
    QString key;
    QString service;
    std::optional<QString> name;
    bool isGroup;
    // Kept as seconds so that an expected value is simply the number given to at() in the case.
    std::optional<qint64> lastSeconds;
    QStringList participants;

    // Compares all fields, so a difference in participants or their order fails a test too.
    friend bool operator==(const Row &, const Row &) = default;
    // GoogleTest finds this friend by argument lookup and uses it to print readable rows when a
    // comparison fails.
    friend void PrintTo(const Row &row, std::ostream *out)
    {
        *out << row.key.toStdString() << " " << row.service.toStdString() << " "
             << row.name.value_or(QStringLiteral("-")).toStdString() << (row.isGroup ? " group " : " ")
             << (row.lastSeconds ? std::to_string(*row.lastSeconds) : "undated") << " ["
             << row.participants.join(u',').toStdString() << "]";
    }
};

// Reduces a conversation to the fields the cases compare. The offset turns Unix seconds back into
// library seconds, so a message at at(200) gives 200; without a date the field stays empty instead
// of becoming a negative number.
Row rowOf(const Conversation &conversation)
{
    std::optional<qint64> seconds;
    if (conversation.lastDate)
        seconds = conversation.lastDate->toSecsSinceEpoch() - 978307200;
    return {conversation.handle.id,
            conversation.handle.service,
            conversation.handle.displayName,
            conversation.handle.isGroup,
            seconds,
            conversation.participants};
}

// One small library and the list it must give. The build function fills an empty fixture, so the
// same case can be built afresh for each test that uses it, and the expected rows are in display
// order, newest first.
struct ListingCase {
    const char *name;
    std::function<void(ChatDbFixture &)> build;
    QList<Row> expected;

    friend void PrintTo(const ListingCase &listing, std::ostream *out) { *out << listing.name; }
};

// The list is a local static: it is built on the first call, which happens while the tests are
// being registered, and the returned reference stays valid afterwards.
const QList<ListingCase> &listingCases()
{
    static const QList<ListingCase> cases{
        {"a person reachable as handle and as chat is listed once, with the later date",
         [](ChatDbFixture &f) {
             // The direct message counts for the handle at 100 and the sent one only for the chat
             // at 200. Both rows have the key +15550001, so one row remains and takes the later
             // date.
             const qint64 ann = f.addHandle(QStringLiteral("+15550001"));
             const qint64 chat = f.addChat(QStringLiteral("+15550001"), {ann});
             f.addMessage(MessageSpec().text(QStringLiteral("direct")).from(ann).at(at(100)));
             f.addMessage(MessageSpec().text(QStringLiteral("mine")).fromMe().at(at(200)).inChat(chat));
         },
         {{QStringLiteral("+15550001"), QStringLiteral("iMessage"), std::nullopt, false, 200, {}}}},
        {"a handle heard only in group chats is listed only through the group",
         [](ChatDbFixture &f) {
             // Ann's only message is joined to the group, so it gives her no conversation of her
             // own. Bob never wrote, yet is a participant through his member row.
             const qint64 ann = f.addHandle(QStringLiteral("ann@example.com"));
             const qint64 bob = f.addHandle(QStringLiteral("bob@example.com"));
             const qint64 group = f.addChat(QStringLiteral("chat1"), {ann, bob}, QStringLiteral("Trip"));
             f.addMessage(MessageSpec().text(QStringLiteral("hi all")).from(ann).at(at(500)).inChat(group));
         },
         {{QStringLiteral("chat1"),
           QStringLiteral("iMessage"),
           QStringLiteral("Trip"),
           true,
           500,
           {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")}}}},
        {"two services for one address: the newer direct handle comes first and wins",
         [](ChatDbFixture &f) {
             // Two handle rows share one address. The SMS one, at 300, is newer than the iMessage
             // one at 100, so it is added first and its service is the one shown.
             const qint64 imessage = f.addHandle(QStringLiteral("+15550002"));
             const qint64 sms = f.addHandle(QStringLiteral("+15550002"), QStringLiteral("SMS"));
             f.addMessage(MessageSpec().text(QStringLiteral("old")).from(imessage).at(at(100)));
             f.addMessage(MessageSpec().text(QStringLiteral("new")).from(sms).at(at(300)));
         },
         {{QStringLiteral("+15550002"), QStringLiteral("SMS"), std::nullopt, false, 300, {}}}},
        {"the first row added keeps the handle, a later date from the chat row replaces the date",
         [](ChatDbFixture &f) {
             // Service and date come from different rows here: the direct handle row brings
             // iMessage and 100, then the SMS chat row raises only the date to 300. The SMS handle
             // has no messages and adds nothing.
             const qint64 imessage = f.addHandle(QStringLiteral("+15550003"));
             f.addHandle(QStringLiteral("+15550003"), QStringLiteral("SMS"));
             const qint64 chat =
                 f.addChat(QStringLiteral("+15550003"), {imessage}, std::nullopt, QStringLiteral("SMS"));
             f.addMessage(MessageSpec().text(QStringLiteral("direct")).from(imessage).at(at(100)));
             f.addMessage(MessageSpec().text(QStringLiteral("later")).fromMe().at(at(300)).inChat(chat));
         },
         {{QStringLiteral("+15550003"), QStringLiteral("iMessage"), std::nullopt, false, 300, {}}}},
        {"groups: one member is no group; no name shows three members; five members show the first three",
         [](ChatDbFixture &f) {
             // Four chats take slices of the same five people. The one with a single member is
             // left out although it has a message, and the silent one is left out because it has
             // none. The other two appear by date, 150 before 130; the name stops at three
             // addresses while the participants hold all five.
             QList<qint64> people;
             for (const char *address : {"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"})
                 people.append(f.addHandle(QString::fromLatin1(address)));
             const qint64 solo = f.addChat(QStringLiteral("chatsolo"), {people[0]});
             const qint64 three = f.addChat(QStringLiteral("chat3"), people.first(3));
             const qint64 five = f.addChat(QStringLiteral("chat5"), people);
             const qint64 silent = f.addChat(QStringLiteral("chatsilent"), people);
             Q_UNUSED(silent);
             f.addMessage(MessageSpec().text(QStringLiteral("1")).fromMe().at(at(110)).inChat(solo));
             f.addMessage(MessageSpec().text(QStringLiteral("3")).fromMe().at(at(130)).inChat(three));
             f.addMessage(MessageSpec().text(QStringLiteral("5")).fromMe().at(at(150)).inChat(five));
         },
         {{QStringLiteral("chat5"),
           QStringLiteral("iMessage"),
           QStringLiteral("a@x.org, b@x.org, c@x.org"),
           true,
           150,
           {QStringLiteral("a@x.org"), QStringLiteral("b@x.org"), QStringLiteral("c@x.org"),
            QStringLiteral("d@x.org"), QStringLiteral("e@x.org")}},
          {QStringLiteral("chat3"),
           QStringLiteral("iMessage"),
           QStringLiteral("a@x.org, b@x.org, c@x.org"),
           true,
           130,
           {QStringLiteral("a@x.org"), QStringLiteral("b@x.org"), QStringLiteral("c@x.org")}}}},
        {"groups whose member rows are lost are listed with the senders they can name",
         [](ChatDbFixture &f) {
             // Senders fill in for lost members. One chat has no member rows, one still has Cat
             // but was written in by Ann, and one holds only a sent message. Known members come
             // before added senders, so Cat precedes Ann. Ann also precedes Bob in the first chat
             // although he wrote earlier, so the order is not that of the messages. With nobody to
             // name, the chat is still listed, under an empty name and not a missing one.
             const qint64 ann = f.addHandle(QStringLiteral("ann@x.org"));
             const qint64 bob = f.addHandle(QStringLiteral("bob@x.org"));
             const qint64 cat = f.addHandle(QStringLiteral("cat@x.org"));
             const qint64 none = f.addChat(QStringLiteral("chatnone"));
             const qint64 one = f.addChat(QStringLiteral("chatone"), {cat}, QStringLiteral("Book club"));
             const qint64 mine = f.addChat(QStringLiteral("chatmine"));
             f.addMessage(MessageSpec().text(QStringLiteral("a")).from(bob).at(at(210)).inChat(none));
             f.addMessage(MessageSpec().text(QStringLiteral("b")).from(ann).at(at(220)).inChat(none));
             f.addMessage(MessageSpec().text(QStringLiteral("c")).from(ann).at(at(230)).inChat(one));
             f.addMessage(MessageSpec().text(QStringLiteral("d")).fromMe().at(at(240)).inChat(mine));
         },
         {{QStringLiteral("chatmine"), QStringLiteral("iMessage"), QString(), true, 240, {}},
          {QStringLiteral("chatone"),
           QStringLiteral("iMessage"),
           QStringLiteral("Book club"),
           true,
           230,
           {QStringLiteral("cat@x.org"), QStringLiteral("ann@x.org")}},
          {QStringLiteral("chatnone"),
           QStringLiteral("iMessage"),
           QStringLiteral("ann@x.org, bob@x.org"),
           true,
           220,
           {QStringLiteral("ann@x.org"), QStringLiteral("bob@x.org")}}}},
        {"a conversation whose newest message has date 0 sorts after every dated one",
         [](ChatDbFixture &f) {
             // The undated handle is added first, so insertion order alone would put it on top.
             // Its date of 0 becomes a missing date, not second 0.
             const qint64 undated = f.addHandle(QStringLiteral("undated@x.org"));
             const qint64 dated = f.addHandle(QStringLiteral("dated@x.org"));
             f.addMessage(MessageSpec().text(QStringLiteral("no date")).from(undated).at(0));
             f.addMessage(MessageSpec().text(QStringLiteral("dated")).from(dated).at(at(105)));
         },
         {{QStringLiteral("dated@x.org"), QStringLiteral("iMessage"), std::nullopt, false, 105, {}},
          {QStringLiteral("undated@x.org"),
           QStringLiteral("iMessage"),
           std::nullopt,
           false,
           std::nullopt,
           {}}}},
        {"an empty library lists nothing", [](ChatDbFixture &) {}, {}},
    };
    return cases;
}

// Runs each case through both tests below: against the expected rows, and against the grouped
// queries.
class ListingTest : public ::testing::TestWithParam<ListingCase> {};

// The lists are compared whole, so order, missing rows and extra rows all count.
TEST_P(ListingTest, ListsConversationsByTheMergeRules)
{
    ChatDbFixture fixture;
    GetParam().build(fixture);
    fixture.close();
    QList<Row> rows;
    for (const Conversation &conversation :
         LibraryTest::resultOf(DatabaseService(fixture.databasePath()).getConversations()))
        rows.append(rowOf(conversation));
    EXPECT_EQ(rows, GetParam().expected);
}

// The one pass over the tables gives the rows of the three grouped queries, in order.
TEST_P(ListingTest, OnePassMatchesTheGroupedQueries)
{
    // Built anew rather than shared with the test above, so neither depends on what the other did.
    // The comparison is of raw rows before merging, which shows a difference that the merge could
    // hide.
    ChatDbFixture fixture;
    GetParam().build(fixture);
    fixture.close();
    const auto db = LibraryTest::readOnly(fixture.databasePath());
    EXPECT_EQ(ConversationListing::readRows(*db), PlainQueries::listingRows(*db));
}

// Test names may hold only letters, digits and underscores, so the case's index is used in place
// of its sentence; PrintTo still shows the sentence on a failure.
INSTANTIATE_TEST_SUITE_P(Library, ListingTest, ::testing::ValuesIn(listingCases()),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// Shapes the grouped queries settle in SQL: NULL and equal dates, "Chat"/"CHAT"
// identifiers (LIKE ignores ASCII case), a message joined to a chat that does not exist,
// a join row without its message, a message of a handle the handle table does not have,
// and join rows whose message_date was left 0 or NULL (the message's date counts).
TEST(ListingEquivalence, OnePassMatchesTheGroupedQueriesOnAwkwardRows)
{
    // Three handles, and four chats of which two are groups and two carry a member's own address.
    // Each message below adds one awkward shape, and no expected rows are written out: both
    // readers must agree.
    ChatDbFixture f;
    const qint64 ann = f.addHandle(QStringLiteral("ann@x.org"));
    const qint64 bob = f.addHandle(QStringLiteral("bob@x.org"));
    const qint64 cat = f.addHandle(QStringLiteral("cat@x.org"));
    const qint64 upper = f.addChat(QStringLiteral("ChatUpper"), {ann, bob});
    const qint64 shout = f.addChat(QStringLiteral("CHATshout"), {ann, cat});
    const qint64 annChat = f.addChat(QStringLiteral("ann@x.org"), {ann});
    const qint64 catChat = f.addChat(QStringLiteral("cat@x.org"), {cat});
    // This message and the next share second 10 in two different groups, so their order must be
    // settled the same way by both readers.
    f.addMessage(MessageSpec().text(QStringLiteral("a")).from(ann).at(at(10)).inChat(upper));
    f.addMessage(MessageSpec().text(QStringLiteral("b")).from(bob).at(at(10)).inChat(shout));
    f.addMessage(MessageSpec().text(QStringLiteral("c")).from(bob).inChat(annChat));
    f.addMessage(MessageSpec().text(QStringLiteral("d")).from(cat).inChat(catChat));
    // The dates are emptied here because the fixture stores a number. The next statement picks its
    // join rows by this NULL, so it must run second.
    f.database().exec("UPDATE message SET date = NULL WHERE text IN ('c', 'd')");
    f.database().exec("UPDATE chat_message_join SET message_date = NULL WHERE message_id IN "
                      "(SELECT ROWID FROM message WHERE date IS NULL)");
    const qint64 late =
        f.addMessage(MessageSpec().text(QStringLiteral("h")).from(ann).at(at(13)).inChat(annChat));
    // The join row now says 0 while the message says 13. A reader that trusted the join row would
    // give Ann's chat the wrong last date.
    f.database().exec("UPDATE chat_message_join SET message_date = 0 WHERE message_id = " +
                      std::to_string(late));
    // A direct message at second 10 again, now tying a handle with the two groups.
    f.addMessage(MessageSpec().text(QStringLiteral("e")).from(cat).at(at(10)));
    // Only three handles were added, so 42 names none of them.
    f.addMessage(MessageSpec().text(QStringLiteral("f")).from(42).at(at(11)));
    const qint64 lost = f.addMessage(MessageSpec().text(QStringLiteral("g")).from(bob).at(at(12)));
    // Chat 999 does not exist, so this message is joined to something and still belongs to no
    // listed chat.
    f.addMessageToChat(999, lost);
    f.database().exec(
        "INSERT INTO chat_message_join (chat_id, message_id) VALUES (1, 12345)"); // no such message
    f.close();
    const auto db = LibraryTest::readOnly(f.databasePath());
    EXPECT_EQ(ConversationListing::readRows(*db), PlainQueries::listingRows(*db));
}

// Row ids at the ends of the 64-bit range: the id span overflows, so the one-pass
// listing must find rows without a direct table and still list everyone.
TEST(ListingEquivalence, ExtremeRowIdsAreListedLikeAnyOther)
{
    // Each pair spans more than a signed 64-bit number can hold. From -2 to the maximum is 2^63 +
    // 1, from the minimum to 3 is 2^63 + 3, and the full range is larger still. The largest signed
    // value is 2^63 - 1.
    const QList<QList<qint64>> idSets{
        {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
        {-2, std::numeric_limits<qint64>::max()},
        {std::numeric_limits<qint64>::min(), 3}};
    for (const QList<qint64> &ids : idSets) {
        // Names the set by its first id when a check below fails.
        SCOPED_TRACE(ids.first());
        ChatDbFixture f;
        const qint64 ann = f.addHandle(QStringLiteral("ann@x.org"));
        const qint64 bob = f.addHandle(QStringLiteral("bob@x.org"));
        const qint64 chat = f.addChat(QStringLiteral("bob@x.org"), {bob});
        const qint64 first = f.addMessage(MessageSpec().text(QStringLiteral("a")).from(ann).at(at(10)));
        const qint64 second =
            f.addMessage(MessageSpec().text(QStringLiteral("b")).from(bob).at(at(20)).inChat(chat));
        // The rows are added with ordinary ids and renumbered afterwards. The first message gets
        // the first id of the set and the second message the other one.
        for (const auto &[from, to] : {std::pair{first, ids.at(0)}, std::pair{second, ids.at(1)}}) {
            f.database().exec(QStringLiteral("UPDATE message SET ROWID = %1 WHERE ROWID = %2")
                                  .arg(to)
                                  .arg(from)
                                  .toStdString());
            // The join row must follow its message, or the chat would lose it. The first message
            // is in no chat, so for it this changes nothing.
            f.database().exec(
                QStringLiteral("UPDATE chat_message_join SET message_id = %1 WHERE message_id = %2")
                    .arg(to)
                    .arg(from)
                    .toStdString());
        }
        f.close();
        const auto db = LibraryTest::readOnly(f.databasePath());
        // Checked at both levels: the raw rows against the grouped queries, then the merged list
        // of the service.
        const auto rows = ConversationListing::readRows(*db);
        EXPECT_EQ(rows, PlainQueries::listingRows(*db));
        const QList<Conversation> listed = resultOf(DatabaseService(f.databasePath()).getConversations());
        ASSERT_EQ(listed.size(), 2);
        // Bob's message at 20 is newer than Ann's at 10, so he comes first whichever row id his
        // message was given.
        EXPECT_EQ(listed.first().handle.id, QStringLiteral("bob@x.org"));
    }
}

// A copy without the member table still lists every group and names who wrote in it.
TEST(ListingWithoutMembers, GroupsAreListedAndTheirSendersNamed)
{
    ChatDbFixture f;
    const qint64 ann = f.addHandle(QStringLiteral("ann@x.org"));
    const qint64 bob = f.addHandle(QStringLiteral("bob@x.org"));
    // The member rows are written and then lost with the table, so both names can only come from
    // the messages.
    const qint64 group = f.addChat(QStringLiteral("chat9"), {ann, bob});
    f.addMessage(MessageSpec().text(QStringLiteral("a")).from(ann).at(at(110)).inChat(group));
    f.addMessage(MessageSpec().text(QStringLiteral("b")).from(bob).at(at(120)).inChat(group));
    f.addMessage(MessageSpec().text(QStringLiteral("c")).fromMe().at(at(130)).inChat(group));
    f.database().exec("DROP TABLE chat_handle_join");
    f.close();
    const DatabaseService service(f.databasePath());
    const QList<Conversation> listed = resultOf(service.getConversations());
    ASSERT_EQ(listed.size(), 1);
    // The date of 130 is that of the sent message, which counts for the group but adds no
    // participant.
    EXPECT_EQ(rowOf(listed.first()), (Row{QStringLiteral("chat9"),
                                          QStringLiteral("iMessage"),
                                          QStringLiteral("ann@x.org, bob@x.org"),
                                          true,
                                          130,
                                          {QStringLiteral("ann@x.org"), QStringLiteral("bob@x.org")}}));
    const QList<Message> messages = resultOf(service.getAllMessages(
        {.key = QStringLiteral("chat9"), .chatRowId = group, .isGroup = true}, false, nullptr));
    // Senders are also named when the messages themselves are read without the member table; a
    // sent message has no sender name.
    QList<std::optional<QString>> senders;
    for (const Message &message : messages)
        senders.append(message.senderName);
    EXPECT_EQ(senders, (QList<std::optional<QString>>{QStringLiteral("ann@x.org"),
                                                      QStringLiteral("bob@x.org"), std::nullopt}));
}

TEST(ListingFailure, AMissingRequiredTableFailsTheFuture)
{
    // Optional tables read as empty; without handles nothing can be listed.
    ChatDbFixture fixture;
    fixture.database().exec("DROP TABLE handle");
    fixture.close();
    // The service is a temporary that is gone after this statement, so the future has to carry the
    // failure by itself.
    QFuture<QList<Conversation>> listing = DatabaseService(fixture.databasePath()).getConversations();
    // A failed future counts as finished, so the wait succeeds and the error appears only when the
    // result is asked for.
    ASSERT_TRUE(waitFor(listing));
    EXPECT_THROW(listing.result(), std::exception);
}

} // namespace
