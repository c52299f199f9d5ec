#include "providers/message_list_provider.h"

#include "provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "support/chat_db_fixture.h"
#include "support/qt_print.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kLong = 5000;
const QDateTime kFirst(QDate(2024, 1, 1), QTime(8, 0));

// Alice: 5000 messages 20 minutes apart; Bob: exactly one page; Carol: 150.
struct Library {
    ChatDbFixture fixture;
    QList<qint64> alice; // row ids, oldest first
    QList<qint64> bob;

    Library()
    {
        fixture.database().exec("BEGIN");
        const auto add = [this](const QString &address, int count, QList<qint64> *rows) {
            const qint64 handle = fixture.addHandle(address);
            for (int i = 0; i < count; ++i) {
                const qint64 row =
                    fixture.addMessage(MessageSpec()
                                           .textOnly(QStringLiteral("%1 %2").arg(address).arg(i))
                                           .from(handle)
                                           .at(kFirst.addSecs(qint64(i) * 1200)));
                if (rows)
                    rows->append(row);
            }
        };
        add("alice@example.com", kLong, &alice);
        add("bob@example.com", 200, &bob);
        add("carol@example.com", 150, nullptr);
        fixture.database().exec("COMMIT");
    }
};

Library *library = nullptr;

class MessageListProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = new Library; }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    void SetUp() override
    {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        gated = std::make_shared<GatedLibrary>(library->fixture.databasePath());
        provider = std::make_unique<MessageListProvider>(gated, &contacts);
        tester = std::make_unique<QAbstractItemModelTester>(
            provider->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        provider.reset();
        DiagnosticsLog::reset();
    }

    void open(const QString &address) { awaited(provider->loadMessages(address, {}, false, {address})); }
    void openAt(qint64 rowId, const QVariant &highlight = {})
    {
        awaited(provider->openAt("alice@example.com", rowId, {}, false, {"alice@example.com"}, highlight));
    }

    // Alice's row id at a sort-order position of the current order.
    qint64 aliceAt(int position) const
    {
        return provider->newestFirst() ? library->alice.at(kLong - 1 - position)
                                       : library->alice.at(position);
    }

    // The loaded messages are exactly positions windowStart … loadedUntil − 1, oldest first.
    void expectWindowInvariant() const
    {
        QList<qint64> expected;
        for (int p = provider->windowStart(); p < provider->loadedUntil(); ++p)
            expected.append(aliceAt(p));
        std::sort(expected.begin(), expected.end());
        QList<qint64> loaded;
        for (const Message &m : provider->messages())
            loaded.append(m.rowid);
        EXPECT_EQ(loaded, expected) << "window " << provider->windowStart() << "–" << provider->loadedUntil();
        EXPECT_EQ(provider->model()->rowCount(), loaded.size());
    }

    ContactLookupService contacts;
    std::shared_ptr<GatedLibrary> gated;
    std::unique_ptr<MessageListProvider> provider;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(MessageListProviderTest, PagesAwayFromTheAnchorInBothOrders)
{
    for (const bool newestFirst : {true, false}) {
        provider->setNewestFirst(newestFirst);
        open("alice@example.com");
        EXPECT_EQ(provider->count(), 200);
        EXPECT_TRUE(provider->hasMore());
        expectWindowInvariant();
        const qint64 anchorEnd = aliceAt(0);
        for (int page = 0; page < 2; ++page) {
            awaited(provider->loadMore());
            expectWindowInvariant();
        }
        EXPECT_EQ(provider->loadedUntil(), 600);
        const QModelIndex top = provider->model()->index(0);
        EXPECT_EQ(top.data(MessageListModel::RowIdRole).toLongLong(), anchorEnd)
            << "the anchor end stays on top";
        EXPECT_EQ(provider->loadNewer().isFinished(), true) << "nothing is newer than the anchor end";
    }
}

TEST_F(MessageListProviderTest, FullAndPartialPagesDecideWhetherMoreMayExist)
{
    open("bob@example.com");
    EXPECT_TRUE(provider->hasMore()) << "a full page";
    awaited(provider->loadMore());
    EXPECT_FALSE(provider->hasMore());
    EXPECT_EQ(provider->count(), 200);

    open("carol@example.com");
    EXPECT_FALSE(provider->hasMore());
    EXPECT_EQ(provider->count(), 150);
}

TEST_F(MessageListProviderTest, OpensAroundAMessageAndPagesTowardTheAnchor)
{
    openAt(aliceAt(30), "hello");
    EXPECT_EQ(provider->windowStart(), 0);
    EXPECT_EQ(provider->messages().at(provider->count() - 1 - 30).rowid, aliceAt(30)) << "the 31st loaded";
    EXPECT_EQ(provider->focusRowId(), aliceAt(30));
    EXPECT_EQ(provider->highlightQuery(), "hello");

    openAt(aliceAt(1000));
    EXPECT_EQ(provider->windowStart(), 900);
    EXPECT_EQ(provider->loadedUntil(), 1100);
    EXPECT_EQ(provider->scrollTargetRowId(), aliceAt(1000));
    awaited(provider->loadNewer());
    EXPECT_EQ(provider->windowStart(), 700);
    awaited(provider->loadNewer());
    EXPECT_EQ(provider->windowStart(), 500);
    expectWindowInvariant();
    EXPECT_EQ(provider->focusRowId(), aliceAt(1000)) << "paging keeps the focus";

    openAt(aliceAt(250));
    awaited(provider->loadNewer());
    EXPECT_EQ(provider->windowStart(), 0);
    EXPECT_EQ(provider->count(), 350);
    expectWindowInvariant();
}

TEST_F(MessageListProviderTest, ChangingTheOrderCentresTheSameMessage)
{
    openAt(aliceAt(1000), "hi");
    const qint64 target = aliceAt(1000);
    provider->setNewestFirst(false);
    ASSERT_TRUE(eventually([&] { return !provider->isLoading(); }));
    EXPECT_EQ(provider->focusRowId(), target);
    EXPECT_EQ(provider->highlightQuery(), "hi");
    EXPECT_EQ(provider->windowStart(), kLong - 1 - 1000 - 100) << "counted from the oldest end";
    expectWindowInvariant();

    QSignalSpy notified(provider.get(), &MessageListProvider::changed);
    provider->setNewestFirst(false);
    EXPECT_EQ(notified.count(), 0) << "the same order changes nothing";
}

TEST_F(MessageListProviderTest, DateRangeReloadsAtTheAnchorAndMissingTargetsOpenThere)
{
    const QDate day = kFirst.date().addDays(10);
    awaited(provider->setDateRange(day, day.addDays(1)));
    EXPECT_TRUE(gated->calls.isEmpty()) << "no conversation: the range is only kept";

    openAt(aliceAt(0), "hi"); // the newest message lies outside the range
    EXPECT_TRUE(provider->targetMissing());
    EXPECT_FALSE(provider->focusRowId());
    EXPECT_FALSE(provider->highlightQuery());
    EXPECT_EQ(provider->count(), 144) << "two days of messages every 20 minutes";
    for (const Message &m : provider->messages())
        EXPECT_TRUE(m.date.date() == day || m.date.date() == day.addDays(1));

    openAt(provider->messages().at(10).rowid, "hi");
    EXPECT_FALSE(provider->targetMissing());
    awaited(provider->clearDateRange());
    EXPECT_FALSE(provider->focusRowId()) << "a range change drops the focus";
    EXPECT_EQ(provider->messages().last().rowid, library->alice.last());
}

TEST_F(MessageListProviderTest, ReplacingALongWindowHandsTheFreedHeapBack)
{
    int returns = 0;
    provider->setHeapReturn([&returns] { ++returns; });
    const std::vector<std::pair<const char *, std::function<void()>>> replacements = {
        {"another conversation", [this] { open("bob@example.com"); }},
        {"a message of the same one", [this] { openAt(aliceAt(4000)); }},
        {"a date range", [this] { awaited(provider->setDateRange(kFirst.date(), kFirst.date())); }},
    };
    for (const auto &[what, replace] : replacements) {
        awaited(provider->clearDateRange());
        open("alice@example.com");
        while (provider->count() <= MessageListProvider::kLongWindow)
            awaited(provider->loadMore());
        returns = 0;
        replace();
        EXPECT_EQ(returns, 1) << what;
        open("carol@example.com");
        EXPECT_EQ(returns, 1) << what << ": a short window keeps its heap for the next";
    }
}

TEST_F(MessageListProviderTest, AnswersForAReplacedWindowAreDropped)
{
    gated->holding = true;
    QFuture<void> alice = provider->loadMessages("alice@example.com", {}, false, {});
    QFuture<void> carol = provider->loadMessages("carol@example.com", {}, false, {});
    gated->release(1); // Carol's page first
    ASSERT_TRUE(waitFor(carol));
    gated->release(0);
    ASSERT_TRUE(waitFor(alice));
    EXPECT_EQ(provider->handleIdText(), "carol@example.com");
    EXPECT_EQ(provider->count(), 150);
    EXPECT_FALSE(provider->isLoading());

    gated->holding = false;
    open("alice@example.com");
    gated->holding = true;
    QFuture<void> more = provider->loadMore();
    gated->holding = false;
    open("bob@example.com");
    EXPECT_TRUE(more.isFinished()) << "waiting for a page of the old window ends with it";
    gated->releaseAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(provider->count(), 200);
    EXPECT_EQ(provider->messages().first().rowid, library->bob.first());
    EXPECT_FALSE(provider->isLoadingMore());
}

TEST_F(MessageListProviderTest, AFailedOpenSettlesThePagingItReplacedAndShowsTheError)
{
    openAt(aliceAt(2500));
    gated->holding = true;
    QFuture<void> more = provider->loadMore();
    QFuture<void> newer = provider->loadNewer();
    gated->failing = QStringList{"positions"};
    QFuture<void> opened =
        provider->openAt("bob@example.com", library->bob.at(5), {}, false, {"bob@example.com"});
    gated->releaseAll();
    ASSERT_TRUE(waitFor(opened));
    EXPECT_TRUE(waitFor(more)) << "waiting for a page of the replaced window ends";
    EXPECT_TRUE(waitFor(newer));
    EXPECT_FALSE(provider->isLoading());
    EXPECT_FALSE(provider->isLoadingMore());
    EXPECT_FALSE(provider->isLoadingNewer());
    EXPECT_EQ(provider->handleIdText(), "bob@example.com");
    EXPECT_EQ(provider->loadErrorText(), "the library is unreadable");
    EXPECT_EQ(provider->count(), 0);
    EXPECT_EQ(loggedEvents(), QStringList{"messages.open_at_failed"});

    gated->holding = false;
    gated->failing.clear();
    open("bob@example.com");
    awaited(provider->loadMore());
    EXPECT_FALSE(provider->hasMore()) << "paging works again";
    EXPECT_EQ(provider->count(), 200);
}

TEST_F(MessageListProviderTest, PagingAskedDuringAnOpenNeverJoinsTheNewWindow)
{
    const struct {
        const char *what;
        std::function<void()> replace;
        const char *handle;
        const QList<qint64> *rows;
    } cases[] = {
        {"another conversation",
         [this] { provider->openAt("bob@example.com", library->bob.at(50), {}, false, {"bob@example.com"}); },
         "bob@example.com", &library->bob},
        {"the other order", [this] { provider->setNewestFirst(false); }, "alice@example.com",
         &library->alice},
    };
    for (const auto &c : cases) {
        gated->holding = false;
        provider->setNewestFirst(true);
        openAt(aliceAt(1000));
        gated->holding = true;
        c.replace();
        provider->loadMore();
        provider->loadNewer();
        // The new window's page lands first, any page asked before it after.
        const int held = gated->heldCount();
        gated->release(0);
        ASSERT_TRUE(eventually([&] { return gated->heldCount() == held; })) << c.what;
        gated->release(held - 1);
        ASSERT_TRUE(eventually([&] { return !provider->isLoading(); })) << c.what;
        gated->releaseAll();
        ASSERT_TRUE(eventually([&] { return !provider->isLoadingMore() && !provider->isLoadingNewer(); }));
        QCoreApplication::processEvents();

        EXPECT_EQ(provider->handleIdText(), c.handle) << c.what;
        EXPECT_FALSE(provider->messages().isEmpty()) << c.what;
        EXPECT_EQ(provider->loadedUntil() - provider->windowStart(), provider->count()) << c.what;
        for (const Message &m : provider->messages())
            ASSERT_TRUE(c.rows->contains(m.rowid)) << c.what;
        if (c.rows == &library->alice)
            expectWindowInvariant();
    }
}

TEST_F(MessageListProviderTest, FailuresAreLoggedAndLeaveTheWindowAlone)
{
    gated->failing = QStringList{"pages"};
    open("alice@example.com");
    EXPECT_EQ(provider->loadErrorText(), "the library is unreadable");
    EXPECT_EQ(provider->count(), 0);
    EXPECT_FALSE(provider->isLoading());

    gated->failing.clear();
    open("alice@example.com");
    gated->failing = QStringList{"pages"};
    awaited(provider->loadMore());
    EXPECT_EQ(provider->count(), 200);
    EXPECT_FALSE(provider->isLoadingMore());

    gated->failing = QStringList{"positions"};
    openAt(aliceAt(5));
    EXPECT_FALSE(provider->isLoading());
    EXPECT_EQ(loggedEvents(),
              (QStringList{"messages.load_failed", "messages.load_more_failed", "messages.open_at_failed"}));
}

TEST_F(MessageListProviderTest, ParticipantsWithoutAContactAreNamedByTheirAddress)
{
    awaited(provider->loadMessages("chat1", 7, true, {"+15550001", "dana@example.com"}));
    EXPECT_EQ(provider->participantIdentities(),
              (QList<QPair<QString, QString>>{{"+15550001", "+15550001"},
                                              {"dana@example.com", "dana@example.com"}}));
}

// Messages that arrive while a window is open move every offset by their number; a page
// continues from the message it joins, so none is shown twice or left out.
TEST(MessageListArrivals, PagesJoinTheWindowWithoutRepeatsOrGaps)
{
    ChatDbFixture fixture;
    const qint64 dan = fixture.addHandle("dan@example.com");
    QList<qint64> rows; // oldest first
    const auto add = [&](int i) {
        rows.append(fixture.addMessage(
            MessageSpec().textOnly(QString::number(i)).from(dan).at(kFirst.addSecs(qint64(i) * 60))));
    };
    for (int i = 0; i < 700; ++i)
        add(i);
    ContactLookupService contacts;
    MessageListProvider provider(std::make_shared<DatabaseLibrary>(DatabaseService(fixture.databasePath())),
                                 &contacts);
    const auto loaded = [&provider] {
        QList<qint64> ids;
        for (const Message &m : provider.messages())
            ids.append(m.rowid);
        return ids;
    };

    // Newest first: older pages, while newer messages keep arriving.
    awaited(provider.loadMessages("dan@example.com", {}, false, {}));
    add(700);
    add(701);
    awaited(provider.loadMore());
    EXPECT_EQ(loaded(), rows.mid(300, 400));

    // Opened at a message: newer pages towards the anchor, while messages arrive there.
    awaited(provider.openAt("dan@example.com", rows.at(300), {}, false, {}));
    const QList<qint64> window = loaded();
    ASSERT_FALSE(window.isEmpty());
    add(702);
    awaited(provider.loadNewer());
    const qsizetype first = rows.indexOf(window.first());
    const qsizetype last = rows.indexOf(loaded().last());
    EXPECT_EQ(loaded(), rows.mid(first, last - first + 1));
    EXPECT_EQ(provider.count(), window.size() + 200);
}
