#include "app/services/library_test_support.h"
#include "app/services/plain_queries.h"
#include "models/apple_timestamp.h"
#include "services/library/database_service.h"
#include "services/library/library_search.h"
#include "support/qt_print.h"

using LibraryTest::at;
using LibraryTest::resultOf;

namespace {

// One library for every search: 300 "coffee" messages in a group, texts with LIKE's
// special characters, attributed-body-only texts, an unsent message, a message in two
// groups, direct messages both ways and a picture.
class SearchLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fixture = new ChatDbFixture;
        ChatDbFixture &f = *fixture;
        const qint64 ann = f.addHandle(QStringLiteral("ann@x.org"));
        const qint64 bob = f.addHandle(QStringLiteral("bob@x.org"));
        const qint64 team = f.addChat(QStringLiteral("chat100"), {ann, bob}, QStringLiteral("Team"));
        const qint64 other = f.addChat(QStringLiteral("chat200"), {ann, bob}, QStringLiteral("Other"));
        const qint64 annChat = f.addChat(QStringLiteral("ann@x.org"), {ann});
        f.database().exec("BEGIN");
        for (int i = 0; i < 300; ++i)
            f.addMessage(MessageSpec()
                             .text(QStringLiteral("coffee %1").arg(i))
                             .from(bob)
                             .at(at(1000 + i))
                             .inChat(team));
        f.database().exec("COMMIT");
        const auto add = [&f](MessageSpec message, qint64 seconds) { f.addMessage(message.at(at(seconds))); };
        add(MessageSpec().text(QStringLiteral("now 50% off")).from(ann).inChat(annChat), 2001);
        add(MessageSpec().text(QStringLiteral("now 500 off")).from(ann).inChat(annChat), 2002);
        add(MessageSpec().text(QStringLiteral("file a_b.txt")).from(ann).inChat(annChat), 2003);
        add(MessageSpec().text(QStringLiteral("file axb.txt")).from(ann).inChat(annChat), 2004);
        add(MessageSpec().text(QStringLiteral("saved in c:\\dir")).fromMe().inChat(annChat), 2005);
        add(MessageSpec().text(QStringLiteral("saved in c:dir")).fromMe().inChat(annChat), 2006);
        add(MessageSpec().bodyOnly(QStringLiteral("Hello World from the body")).from(ann).inChat(annChat),
            2007);
        add(MessageSpec()
                .text(QStringLiteral("secret plan"))
                .from(ann)
                .inChat(annChat)
                .unsent(at(3000), true),
            2008);
        add(MessageSpec().text(QStringLiteral("in both groups")).from(bob).inChat(other).inChat(team), 2009);
        add(MessageSpec().text(QStringLiteral("ann to the team")).from(ann).inChat(team), 2010);
        add(MessageSpec().text(QStringLiteral("me to ann")).fromMe().inChat(annChat), 2011);
        add(MessageSpec().text(QStringLiteral("ann direct")).from(ann), 2012);
        add(MessageSpec().text(QStringLiteral("lost note")).fromMe(), 2013);
        const qint64 beach = f.addMessage(
            MessageSpec().text(QStringLiteral("the beach today")).from(ann).at(at(2014)).inChat(annChat));
        f.addAttachment(beach,
                        LibraryTest::attachment(QStringLiteral("beach.jpg"), QStringLiteral("image/jpeg")));
        add(MessageSpec().text(QStringLiteral("the beach tomorrow")).from(ann).inChat(annChat), 2015);
        const qint64 orphan =
            f.addMessage(MessageSpec().text(QStringLiteral("orphan note")).from(ann).at(at(2016)));
        f.addMessageToChat(0, orphan); // its lowest chat does not exist
        f.addMessageToChat(team, orphan);
        f.close();
    }
    static void TearDownTestSuite() { delete fixture; }

    // Each hit as "text | conversation | group name".
    static QStringList search(const QString &query, const LibrarySearchScope &scope = {},
                              bool attachmentsOnly = false)
    {
        QStringList hits;
        for (const SearchResult &hit :
             resultOf(DatabaseService(fixture->databasePath())
                          .searchMessages(SearchQuery::parse(query), scope, attachmentsOnly))) {
            hits.append(hit.text.value_or(QStringLiteral("-")) + QStringLiteral(" | ") + hit.conversationId +
                        QStringLiteral(" | ") + hit.chatDisplayName.value_or(QStringLiteral("-")));
        }
        return hits;
    }

    static inline ChatDbFixture *fixture = nullptr;
};

TEST_F(SearchLibrary, FindsTheTwoHundredNewestMatches)
{
    const QList<SearchResult> hits = resultOf(
        DatabaseService(fixture->databasePath()).searchMessages(SearchQuery::parse("coffee"), {}, false));
    ASSERT_EQ(hits.size(), 200);
    EXPECT_EQ(hits.first().text, QStringLiteral("coffee 299"));
    EXPECT_EQ(hits.last().text, QStringLiteral("coffee 100"));
}

TEST_F(SearchLibrary, FollowsTheSearchRules)
{
    const LibrarySearchScope annOnly{.conversationKey = QStringLiteral("ann@x.org")};
    const LibrarySearchScope fromAnn{.conversationKey = QStringLiteral("ann@x.org"), .fromPerson = true};
    struct Case {
        const char *name;
        QString query;
        LibrarySearchScope scope;
        QStringList expected;
    };
    const QList<Case> cases{
        {"% is literal", QStringLiteral("50%"), {}, {QStringLiteral("now 50% off | ann@x.org | -")}},
        {"_ is literal", QStringLiteral("a_b"), {}, {QStringLiteral("file a_b.txt | ann@x.org | -")}},
        {"\\ is literal",
         QStringLiteral("c:\\dir"),
         {},
         {QStringLiteral("saved in c:\\dir | ann@x.org | -")}},
        {"attributed body only, any case",
         QStringLiteral("WORLD hello"),
         {},
         {QStringLiteral("Hello World from the body | ann@x.org | -")}},
        {"archive bytes are not text", QStringLiteral("streamtyped"), {}, {}},
        {"unsent is never found", QStringLiteral("secret"), {}, {}},
        {"two groups: the lower chat",
         QStringLiteral("both groups"),
         {},
         {QStringLiteral("in both groups | chat100 | Team")}},
        {"a phrase",
         QStringLiteral("\"beach to\""),
         {},
         {QStringLiteral("the beach tomorrow | ann@x.org | -"),
          QStringLiteral("the beach today | ann@x.org | -")}},
        {"no handle, no chat: no hit", QStringLiteral("lost"), {}, {}},
        {"conversation scope: handle and chat",
         QStringLiteral("ann"),
         annOnly,
         {QStringLiteral("ann direct | ann@x.org | -"), QStringLiteral("me to ann | ann@x.org | -"),
          QStringLiteral("ann to the team | chat100 | Team")}},
        {"from the person, anywhere, never the owner",
         QStringLiteral("ann"),
         fromAnn,
         {QStringLiteral("ann direct | ann@x.org | -"), QStringLiteral("ann to the team | chat100 | Team")}},
        {"an unknown scope key finds nothing",
         QStringLiteral("ann"),
         {.conversationKey = QStringLiteral("zed@x.org")},
         {}},
        {"an unknown person finds nothing",
         QStringLiteral("ann"),
         {.conversationKey = QStringLiteral("chat100"), .fromPerson = true},
         {}},
        {"a group scope",
         QStringLiteral("ann"),
         {.conversationKey = QStringLiteral("chat100")},
         {QStringLiteral("ann to the team | chat100 | Team")}},
        {"a date range",
         QStringLiteral("off"),
         {.start = LibraryTest::dateAt(2002), .end = std::nullopt},
         {QStringLiteral("now 500 off | ann@x.org | -")}},
        {"a range end counts to the end of its day",
         QStringLiteral("\"coffee 0\""),
         {.end = LibraryTest::dateAt(500)},
         {QStringLiteral("coffee 0 | chat100 | Team")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search(c.query, c.scope), c.expected) << c.name;
}

TEST_F(SearchLibrary, AttachmentsOnlyFindsMessagesWithAttachmentsAndDescribesThem)
{
    const QList<SearchResult> hits = resultOf(
        DatabaseService(fixture->databasePath()).searchMessages(SearchQuery::parse("beach"), {}, true));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().text, QStringLiteral("the beach today"));
    EXPECT_EQ(hits.first().attachmentInfo, QStringLiteral("Image: beach.jpg"));
}

TEST_F(SearchLibrary, AttachmentMatchesKeepTheScopeAndLeaveUnsentOut)
{
    const DatabaseService service(fixture->databasePath());
    QList<qint64> ids;
    for (qint64 id = 1; id <= 1200; ++id)
        ids.append(id);
    // Messages 301…316 follow the 300 group messages, in the order they were added.
    const QHash<qint64, SearchResult> all = resultOf(service.messagesForAttachmentMatches(ids, {}));
    EXPECT_EQ(all.size(), 314) << "all but the unsent one and the one without handle or chat";
    EXPECT_FALSE(all.contains(308));
    EXPECT_EQ(all.value(309).conversationId, QStringLiteral("chat100"));
    EXPECT_EQ(all.value(309).text, std::nullopt);
    const QHash<qint64, SearchResult> fromAnn = resultOf(service.messagesForAttachmentMatches(
        ids, {.conversationKey = QStringLiteral("ann@x.org"), .fromPerson = true}));
    EXPECT_EQ(QSet<qint64>(fromAnn.keyBegin(), fromAnn.keyEnd()),
              (QSet<qint64>{301, 302, 303, 304, 307, 310, 312, 314, 315, 316}));
    EXPECT_TRUE(
        resultOf(service.messagesForAttachmentMatches(ids, {.conversationKey = QStringLiteral("zed")}))
            .isEmpty());
}

// The lowest chat found by a subquery per message, as by the grouped query's MIN().
TEST_F(SearchLibrary, AttachmentMatchesMatchTheGroupedQuery)
{
    const auto db = LibraryTest::readOnly(fixture->databasePath());
    QList<qint64> ids;
    for (qint64 id = 250; id <= 320; ++id)
        ids.append(id);
    const QList<LibrarySearchScope> scopes{
        {},
        {.conversationKey = QStringLiteral("ann@x.org")},
        {.conversationKey = QStringLiteral("ann@x.org"), .fromPerson = true},
        {.conversationKey = QStringLiteral("chat200")},
        {.start = LibraryTest::dateAt(2003), .end = LibraryTest::dateAt(2010)},
    };
    for (const LibrarySearchScope &scope : scopes) {
        const QHash<qint64, SearchResult> fast = LibrarySearch::messagesForAttachmentMatches(*db, ids, scope);
        QList<PlainQueries::Hit> hits;
        for (qint64 id : ids) {
            if (const auto hit = fast.constFind(id); hit != fast.cend())
                hits.append({hit->rowid, hit->conversationId, hit->chatDisplayName});
        }
        EXPECT_EQ(hits, PlainQueries::attachmentMatches(*db, ids, scope))
            << scope.conversationKey.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST_F(SearchLibrary, ConversationSetsByAttachmentsAndByDates)
{
    const DatabaseService service(fixture->databasePath());
    EXPECT_EQ(resultOf(service.conversationIdsWithAttachments(std::nullopt, std::nullopt)),
              (QSet<QString>{QStringLiteral("ann@x.org")}));
    EXPECT_TRUE(
        resultOf(service.conversationIdsWithAttachments(LibraryTest::dateAt(2015), std::nullopt)).isEmpty());
    EXPECT_EQ(resultOf(service.conversationIdsBetween(LibraryTest::dateAt(2009), LibraryTest::dateAt(2010))),
              (QSet<QString>{QStringLiteral("bob@x.org"), QStringLiteral("ann@x.org"),
                             QStringLiteral("chat100"), QStringLiteral("chat200")}));
}

// The fast form (the body test in SQL, the newest messages walked before the rest is
// scanned) finds the same hits in the same order as the form that hands every
// attributed-body-only row to the client.
TEST_F(SearchLibrary, FastFormMatchesThePlainQuery)
{
    const auto db = LibraryTest::readOnly(fixture->databasePath());
    const QList<std::pair<QString, LibrarySearchScope>> searches{
        {QStringLiteral("coffee"), {}},
        {QStringLiteral("coffee 29"), {}},
        {QStringLiteral("hello"), {}},
        {QStringLiteral("world body"), {}},
        {QStringLiteral("streamtyped"), {}},
        {QStringLiteral("the"), {}},
        {QStringLiteral("ann"), {.conversationKey = QStringLiteral("ann@x.org")}},
        {QStringLiteral("ann"), {.conversationKey = QStringLiteral("ann@x.org"), .fromPerson = true}},
        {QStringLiteral("o"), {.start = LibraryTest::dateAt(1100), .end = LibraryTest::dateAt(2010)}},
    };
    for (const auto &[query, scope] : searches) {
        for (bool attachmentsOnly : {false, true}) {
            for (qint64 window : {10, 250, 20000}) {
                QList<PlainQueries::Hit> fast;
                for (const SearchResult &hit : LibrarySearch::searchMessages(*db, SearchQuery::parse(query),
                                                                             scope, attachmentsOnly, window))
                    fast.append(
                        {hit.rowid, hit.conversationId, hit.chatDisplayName, hit.text, hit.attachmentInfo});
                EXPECT_EQ(fast, PlainQueries::search(*db, query, scope, attachmentsOnly))
                    << query.toStdString() << " window " << window << " attachments " << attachmentsOnly;
            }
        }
    }
}

// The whole-library search with each first window finds what the plain query finds.
void expectPlainHits(SQLite::Database &db, const QStringList &queries, const QList<qint64> &windows)
{
    for (const QString &query : queries) {
        for (qint64 window : windows) {
            QList<PlainQueries::Hit> fast;
            for (const SearchResult &hit :
                 LibrarySearch::searchMessages(db, SearchQuery::parse(query), {}, false, window))
                fast.append(
                    {hit.rowid, hit.conversationId, hit.chatDisplayName, hit.text, hit.attachmentInfo});
            EXPECT_EQ(fast, PlainQueries::search(db, query, {}, false))
                << query.toStdString() << " window " << window;
        }
    }
}

// Where the newest slice ends, equal and missing dates must fall on one side only.
TEST(SearchEquivalence, SlicesSplitEqualAndMissingDatesCleanly)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    for (int i = 0; i < 60; ++i) {
        const QString text = QStringLiteral("tea %1").arg(i);
        fixture.addMessage(
            (i % 3 ? MessageSpec().text(text) : MessageSpec().bodyOnly(text)).from(ann).at(at(i % 4)));
    }
    fixture.database().exec("UPDATE message SET date = NULL WHERE ROWID % 7 = 0");
    fixture.close();
    const auto db = LibraryTest::readOnly(fixture.databasePath());
    expectPlainHits(*db, {QStringLiteral("tea"), QStringLiteral("tea 1"), QStringLiteral("5")},
                    {1, 5, 13, 16, 100});
}

// A library large enough for the walk to go on past its first window: each further
// window is sized from the hits found, and its ends fall among equal dates.
TEST(SearchEquivalence, FurtherWindowsKeepTheOrder)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    for (int i = 0; i < 900; ++i) {
        const QString text = (i % 5 == 0 ? QStringLiteral("harbor %1") : QStringLiteral("tea %1")).arg(i);
        fixture.addMessage(
            (i % 3 ? MessageSpec().text(text) : MessageSpec().bodyOnly(text)).from(ann).at(at(i / 7)));
    }
    fixture.close();
    const auto db = LibraryTest::readOnly(fixture.databasePath());
    expectPlainHits(
        *db,
        {QStringLiteral("tea"), QStringLiteral("harbor"), QStringLiteral("tea 1"), QStringLiteral("tea 8")},
        {3, 8, 40});
}

TEST(LikePattern, EscapesItsSpecialCharacters)
{
    EXPECT_EQ(LibrarySearch::likePattern(QStringLiteral("50%_a\\b")), QStringLiteral("%50\\%\\_a\\\\b%"));
}

} // namespace
