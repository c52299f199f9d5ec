#include "providers/attachment_index_provider.h"

#include "provider_support.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One indexing run at a time, driven by the test through the callbacks it was given.
struct FakeRuns {
    int started = 0;
    AttachmentIndexer::OnBatch onBatch;
    AttachmentIndexer::OnStart onStart;
    AttachmentIndexer::ShouldStop shouldStop;
    std::unique_ptr<QPromise<IndexRunReport>> report;
    IndexProgress progressAfter;
    AttachmentSummary summaryAfter;

    // A rerun may start from inside finish(), with a promise of its own.
    void finish(IndexRunReport ended)
    {
        const auto ending = std::move(report);
        ending->addResult(ended);
        ending->finish();
    }
};

IndexProgress progress(int pending, int indexed, bool firstPassComplete)
{
    IndexProgress p;
    p.pending = pending;
    p.indexed = indexed;
    p.firstPassComplete = firstPassComplete;
    return p;
}

IndexRunReport completed(bool first, int read, int failed)
{
    IndexRunReport report;
    report.completed = true;
    report.first = first;
    report.read = read;
    report.failed = failed;
    return report;
}

class AttachmentIndexProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        auto timer = std::make_unique<ManualTimer>();
        manualTimer = timer.get();
        AttachmentIndexSources sources{
            .run =
                [this](auto onBatch, auto onStart, auto shouldStop) {
                    ++runs.started;
                    runs.onBatch = onBatch;
                    runs.onStart = onStart;
                    runs.shouldStop = shouldStop;
                    runs.report = std::make_unique<QPromise<IndexRunReport>>();
                    runs.report->start();
                    return runs.report->future();
                },
            .progress = [this] { return QtFuture::makeReadyFuture(runs.progressAfter); },
            .summary = [this] { return QtFuture::makeReadyFuture(runs.summaryAfter); },
            .failedAttachments = {},
            .placeMessages = {},
            .index = std::nullopt,
        };
        provider = std::make_unique<AttachmentIndexProvider>(std::move(sources), nullptr, std::move(timer));
        QObject::connect(provider.get(), &AttachmentIndexProvider::changed,
                         [this] { lines.append(provider->lineName()); });
    }
    void TearDown() override
    {
        provider.reset();
        QLocale::setDefault(QLocale::c());
        DiagnosticsLog::reset();
    }

    // Finishes the active run and lets the holder decide its line.
    void finishRun(IndexRunReport report)
    {
        runs.finish(report);
        QCoreApplication::processEvents();
    }

    FakeRuns runs;
    ManualTimer *manualTimer = nullptr;
    std::unique_ptr<AttachmentIndexProvider> provider;
    QStringList lines; // the line at each notification
};

} // namespace

TEST_F(AttachmentIndexProviderTest, FirstPassShowsItsNoticeAtOnceAndFinishes)
{
    provider->runNow();
    runs.onStart(progress(10000, 0, false));
    EXPECT_EQ(provider->text(),
              "Reading attachments: 0 of 10,000 \u2014 search inside attachments starts when this finishes");
    runs.onBatch({25, 10000, 9975, 40});
    EXPECT_EQ(provider->status().done, 25);
    runs.progressAfter = progress(0, 10000, true);
    finishRun(completed(true, 10000, 0));
    EXPECT_EQ(provider->text(), "Attachments read: 10,000");
    EXPECT_EQ(lines, (QStringList{"firstRead", "firstRead", "finished"}));
    EXPECT_EQ(loggedEvents(), QStringList{"attachments.index"});
}

TEST_F(AttachmentIndexProviderTest, FirstPassWithMissingFilesShowsFailures)
{
    provider->runNow();
    runs.onStart(progress(5, 0, false));
    runs.progressAfter = progress(0, 3, true);
    runs.progressAfter.missing = 2;
    runs.summaryAfter.missing = 2;
    finishRun(completed(true, 5, 2));
    EXPECT_EQ(provider->lineName(), "failures");
    EXPECT_EQ(provider->text(), "2 not on this computer");
}

TEST_F(AttachmentIndexProviderTest, ShortRunsStayInvisibleUnlessTheyOutlastTheDelay)
{
    provider->runNow();
    runs.onStart(progress(3, 100, true)); // 3 × 120 ms
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_TRUE(manualTimer->isPending());
    EXPECT_EQ(manualTimer->lastDelay, 5s);
    runs.onBatch({101, 103, 2, 120});
    EXPECT_TRUE(lines.isEmpty()) << "progress of an invisible run is stored silently";
    manualTimer->fire();
    EXPECT_EQ(provider->text(), "Reading 2 attachments, about 5 seconds");
    runs.progressAfter = progress(0, 103, true);
    finishRun(completed(false, 3, 0));
    EXPECT_EQ(provider->lineName(), "hidden") << "a clean run hides the reading line";

    lines.clear();
    provider->runNow();
    runs.onStart(progress(3, 103, true));
    finishRun(completed(false, 3, 0));
    EXPECT_FALSE(manualTimer->isPending()) << "the end of the run cancels the delay";
    EXPECT_EQ(lines, QStringList{"hidden"});
}

TEST_F(AttachmentIndexProviderTest, LongRunsShowTheReadingLineAtOnce)
{
    provider->runNow();
    runs.onStart(progress(50, 100, true)); // 6 s
    EXPECT_EQ(provider->text(), "Reading 50 attachments, about 10 seconds");
    EXPECT_FALSE(manualTimer->isPending());
}

TEST_F(AttachmentIndexProviderTest, OneRerunHoweverManyChangesArrive)
{
    QFuture<void> first = provider->runNow();
    provider->libraryChanged();
    provider->libraryChanged();
    QFuture<void> asked = provider->runNow();
    EXPECT_EQ(runs.started, 1);
    runs.onStart(progress(0, 10, true));
    finishRun(completed(false, 0, 0));
    EXPECT_EQ(runs.started, 2);
    EXPECT_FALSE(first.isFinished()) << "the run's future waits for the rerun";
    runs.onStart(progress(0, 10, true));
    finishRun(completed(false, 0, 0));
    EXPECT_EQ(runs.started, 2);
    EXPECT_TRUE(waitFor(first));
    EXPECT_TRUE(waitFor(asked));
}

TEST_F(AttachmentIndexProviderTest, FailuresLineSurvivesACleanRunAndCloseHidesIt)
{
    provider->runNow();
    runs.onStart(progress(1, 10, true));
    runs.progressAfter = progress(0, 10, true);
    runs.progressAfter.unreadable = 1;
    runs.summaryAfter.unreadable = 1;
    finishRun(completed(false, 1, 1));
    EXPECT_EQ(provider->text(), "1 couldn't be opened");

    provider->runNow();
    runs.onStart(progress(0, 11, true));
    finishRun(completed(false, 0, 0));
    EXPECT_EQ(provider->lineName(), "failures");

    provider->close();
    EXPECT_EQ(provider->lineName(), "hidden");
}

TEST_F(AttachmentIndexProviderTest, DocumentsLeftPartlyReadShowInTheFailuresLine)
{
    provider->runNow();
    runs.onStart(progress(2, 10, true));
    runs.progressAfter = progress(0, 12, true);
    IndexRunReport partly = completed(false, 2, 0);
    partly.partlyRead = 1;
    finishRun(partly);
    EXPECT_EQ(provider->lineName(), "failures");
    EXPECT_EQ(provider->text(), "1 partly read");
    EXPECT_TRUE(DiagnosticsLog::entries().last().endsWith(" partlyRead=1")) << DiagnosticsLog::entries().last().toStdString();

    provider->runNow();
    runs.onStart(progress(0, 12, true));
    finishRun(completed(false, 0, 0));
    EXPECT_EQ(provider->text(), "1 partly read") << "the count is kept for the session";
}

TEST_F(AttachmentIndexProviderTest, FailedRunShowsTheErrorLineAndLogsItsType)
{
    provider->runNow();
    IndexRunReport failed;
    failed.error = std::make_exception_ptr(std::runtime_error("disk full at /Users/x"));
    finishRun(failed);
    EXPECT_EQ(provider->text(), "Attachments couldn't be read");
    EXPECT_EQ(loggedEvents(), (QStringList{"attachments.index", "attachments.index.error"}));
    EXPECT_TRUE(DiagnosticsLog::entries().last().endsWith("error=std::runtime_error"));
}

TEST_F(AttachmentIndexProviderTest, AfterDisposalNothingIsNotifiedAndRunsStop)
{
    provider->runNow();
    provider->dispose();
    EXPECT_TRUE(runs.shouldStop());
    runs.onStart(progress(5, 0, false));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(waitFor(provider->runNow()));
    EXPECT_EQ(runs.started, 1);
}

TEST(FailedAttachmentDetailTest, GroupsCopiesOfOneFileNewestFirst)
{
    const auto row = [](qint64 id, IndexState state, std::optional<QString> hash) {
        return FailedAttachment{id, id * 10, QStringLiteral("/f/%1").arg(id), state, hash};
    };
    const auto place = [](qint64 message, std::optional<int> day) {
        return MessagePlace{"c", "h",
                            day ? std::optional<QDateTime>(QDateTime(QDate(2024, 1, *day), QTime(9, 0)))
                                : std::nullopt,
                            message};
    };
    const QList<FailedAttachment> rows{
        row(1, IndexState::unreadable, "aa"),         row(2, IndexState::unreadable, "aa"),
        row(3, IndexState::unreadable, std::nullopt), row(4, IndexState::missing, "aa"),
        row(5, IndexState::unreadable, "aa"),         row(6, IndexState::unreadable, std::nullopt)};
    const QHash<qint64, MessagePlace> places{
        {10, place(10, 1)}, {20, place(20, 3)}, {50, place(50, std::nullopt)}};

    const auto groups = FailedAttachmentDetail::grouped(rows, places);
    ASSERT_EQ(groups.size(), 4);
    QStringList paths;
    for (const FailedCopy &copy : groups[0].copies)
        paths.append(copy.path);
    EXPECT_EQ(paths, (QStringList{"/f/2", "/f/1", "/f/5"})) << "dated copies newest first, the rest last";
    EXPECT_EQ(groups[0].path(), "/f/2");
    EXPECT_EQ(groups[1].path(), "/f/3") << "rows without a fingerprint stand alone";
    EXPECT_EQ(groups[2].state, IndexState::missing) << "the same content in another state is another file";
    EXPECT_EQ(groups[3].path(), "/f/6");
}
