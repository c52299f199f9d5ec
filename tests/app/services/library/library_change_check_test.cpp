#include "app/services/library_test_support.h"
#include "app/services/plain_queries.h"
#include "services/library/database_service.h"
#include "services/library/fingerprint_reader.h"
#include "services/library/library_change_check.h"
#include "support/qt_print.h"

#include <QPromise>
#include <QTimer>

#include <memory>

using LibraryTest::at;
using LibraryTest::resultOf;

namespace {

TEST(LibraryFingerprint, SummarisesTheNewestRowsEditsAndUnsends)
{
    ChatDbFixture fixture;
    const DatabaseService service(fixture.databasePath());
    EXPECT_EQ(resultOf(service.libraryFingerprint()), LibraryFingerprint{});
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 first = fixture.addMessage(MessageSpec().text(QStringLiteral("a")).from(ann).at(at(1)));
    fixture.addMessage(MessageSpec()
                           .text(QStringLiteral("b"))
                           .from(ann)
                           .at(at(2))
                           .edited({QStringLiteral("b0"), QStringLiteral("b")}, at(7)));
    const AddedAttachment file =
        fixture.addAttachment(first, LibraryTest::attachment(QStringLiteral("a.png"), std::nullopt));
    EXPECT_EQ(resultOf(service.libraryFingerprint()), (LibraryFingerprint{.attachments = 1,
                                                                          .latestEdit = at(7),
                                                                          .latestUnsend = 0,
                                                                          .newestAttachment = file.rowId,
                                                                          .newestMessage = first + 1}));
    // Unsending an old message adds no row, yet changes the fingerprint.
    fixture.database().exec("UPDATE message SET date_retracted = " + std::to_string(at(9)) +
                            " WHERE ROWID = " + std::to_string(first));
    EXPECT_EQ(resultOf(service.libraryFingerprint()).latestUnsend, at(9));
}

// One pass over the message table gives what five separate aggregates give, with edit
// and unsend dates NULL in some rows and 0 in others.
TEST(LibraryFingerprint, OnePassMatchesTheSeparateAggregates)
{
    ChatDbFixture fixture;
    const auto same = [&fixture] {
        const auto db = LibraryTest::readOnly(fixture.databasePath());
        EXPECT_EQ(FingerprintReader::query(*db), PlainQueries::fingerprint(*db));
    };
    same();
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 first = fixture.addMessage(MessageSpec().text(QStringLiteral("a")).from(ann).at(at(1)));
    fixture.addMessage(MessageSpec()
                           .text(QStringLiteral("b"))
                           .from(ann)
                           .at(at(2))
                           .dateEdited(std::nullopt)
                           .dateRetracted(std::nullopt));
    same();
    fixture.addMessage(MessageSpec()
                           .text(QStringLiteral("c"))
                           .from(ann)
                           .at(at(3))
                           .edited({QStringLiteral("c")}, at(4))
                           .unsent(at(5)));
    fixture.addAttachment(first, LibraryTest::attachment(QStringLiteral("a.png"), std::nullopt));
    same();
}

TEST(LibraryFingerprint, ReadingAMissingLibraryFails)
{
    QFuture<LibraryFingerprint> fingerprint =
        DatabaseService(QStringLiteral("/nonexistent/chat.db")).libraryFingerprint();
    ASSERT_TRUE(waitFor(fingerprint));
    EXPECT_THROW(fingerprint.result(), std::exception);
}

// A fingerprint source the test answers by hand.
class FakeSource {
public:
    LibraryChangeCheck::FingerprintSource source()
    {
        return [this] {
            ++calls;
            pending = std::make_shared<QPromise<LibraryFingerprint>>();
            pending->start();
            return pending->future();
        };
    }
    void answer(qint64 newestMessage)
    {
        pending->addResult(LibraryFingerprint{.newestMessage = newestMessage});
        pending->finish();
    }
    void fail()
    {
        pending->setException(std::make_exception_ptr(std::runtime_error("database is locked")));
        pending->finish();
    }

    int calls = 0;
    std::shared_ptr<QPromise<LibraryFingerprint>> pending;
};

TEST(LibraryChangeCheck, ReportsEachChangeOnceAgainstTheLastGoodRead)
{
    FakeSource fake;
    LibraryChangeCheck check(fake.source());
    int changes = 0;
    QFuture<void> step = check.start([&changes] { ++changes; });
    fake.answer(1); // the baseline
    ASSERT_TRUE(waitFor(step));
    EXPECT_TRUE(check.isPolling());

    const auto poll = [&](const std::function<void()> &answer) {
        QFuture<void> done = check.check();
        answer();
        EXPECT_TRUE(waitFor(done));
    };
    poll([&] { fake.answer(1); });
    EXPECT_EQ(changes, 0);
    poll([&] { fake.answer(2); });
    EXPECT_EQ(changes, 1);
    poll([&] { fake.answer(2); });
    EXPECT_EQ(changes, 1);
    poll([&] { fake.fail(); }); // neither reported nor taken as the baseline
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(check.lastFingerprint(), LibraryFingerprint{.newestMessage = 2});
    poll([&] { fake.answer(3); });
    EXPECT_EQ(changes, 2);
}

TEST(LibraryChangeCheck, ASlowCheckIsNotOverlapped)
{
    FakeSource fake;
    LibraryChangeCheck check(fake.source());
    QFuture<void> first = check.check();
    QFuture<void> second = check.check();
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(fake.calls, 1);
    fake.answer(1);
    EXPECT_TRUE(waitFor(first));
    check.check();
    EXPECT_EQ(fake.calls, 2);
    fake.answer(1);
}

TEST(LibraryChangeCheck, StartingTwiceLeavesOneTimerAndStopKeepsTheBaseline)
{
    FakeSource fake;
    LibraryChangeCheck check(fake.source(), std::chrono::milliseconds(60000));
    QFuture<void> first = check.start([] {});
    auto firstRead = fake.pending;
    QFuture<void> second = check.start([] {});
    fake.answer(5);
    firstRead->addResult(LibraryFingerprint{.newestMessage = 4});
    firstRead->finish();
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(waitFor(second));
    QList<QTimer *> active;
    for (QTimer *timer : check.findChildren<QTimer *>()) {
        if (timer->isActive())
            active.append(timer);
    }
    EXPECT_EQ(active.size(), 1);
    EXPECT_EQ(check.lastFingerprint(), LibraryFingerprint{.newestMessage = 5}) << "the later start's baseline";
    check.stop();
    EXPECT_FALSE(check.isPolling());
    EXPECT_EQ(check.lastFingerprint(), LibraryFingerprint{.newestMessage = 5});
}

// The whole loop on a real library: a message unsent in the meantime is noticed.
TEST(LibraryChangeCheck, NoticesAnUnsendInTheLibrary)
{
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 old = fixture.addMessage(MessageSpec().text(QStringLiteral("old")).from(ann).at(at(1)));
    fixture.addMessage(MessageSpec().text(QStringLiteral("new")).from(ann).at(at(2)));
    const DatabaseService service(fixture.databasePath());
    LibraryChangeCheck check([&service] { return service.libraryFingerprint(); });
    int changes = 0;
    ASSERT_TRUE(waitFor(check.start([&changes] { ++changes; })));
    ASSERT_TRUE(waitFor(check.check()));
    EXPECT_EQ(changes, 0);
    fixture.database().exec("UPDATE message SET date_retracted = " + std::to_string(at(3)) +
                            " WHERE ROWID = " + std::to_string(old));
    ASSERT_TRUE(waitFor(check.check()));
    EXPECT_EQ(changes, 1);
}

} // namespace
