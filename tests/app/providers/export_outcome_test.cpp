#include "providers/export_outcome.h"

#include "export_test_place.h"
#include "provider_support.h"
#include "services/platform/shell.h"

#include <gtest/gtest.h>

TEST(ExportOutcomeTest, ANewerOutcomeOutlivesTheEarlierCancelledNotice)
{
    ExportOutcome outcome;
    auto timer = std::make_unique<ManualTimer>();
    ManualTimer *notice = timer.get();
    outcome.useTimer(std::move(timer));

    outcome.showCancelled();
    EXPECT_EQ(outcome.notice(), "Export cancelled");
    EXPECT_EQ(notice->lastDelay, std::chrono::seconds(8));
    ExportResult saved = ExportResult::saved("/tmp/ann.txt");
    saved.sha256 = QString(64, QLatin1Char('a'));
    outcome.show(saved);
    EXPECT_FALSE(notice->isPending()) << "the notice's time ran out with the notice";
    notice->fire();
    EXPECT_EQ(outcome.kind(), "saved");
    EXPECT_EQ(outcome.savedText(), "Saved to /tmp/ann.txt");
    EXPECT_EQ(outcome.notice(), "");

    outcome.dismiss();
    EXPECT_EQ(outcome.kind(), "");
    EXPECT_EQ(outcome.digest(), "") << "nothing of a closed outcome is shown";
}

// The desktop is reached through xdg-open, with the path as its one argument and no shell.
TEST(ExportOutcomeTest, TheSavedFileAndTheExportFolderOpenWithXdgOpen)
{
    ExportTestPlace place;
    QList<QStringList> runs;
    Shell::setRunners({}, [&runs](const QString &executable, const QStringList &arguments) {
        runs.append(QStringList{executable} + arguments);
        ProcessResult done;
        done.exitCode = 0;
        return QtFuture::makeReadyFuture(done);
    });

    ExportOutcome outcome;
    outcome.openExport();
    EXPECT_TRUE(runs.isEmpty()) << "nothing saved, nothing to open";
    const QString path = place.folder.filePath("Ann; rm -rf ~.txt");
    outcome.show(ExportResult::saved(path));
    outcome.openExport();
    outcome.openExportFolder();
    EXPECT_EQ(runs, (QList<QStringList>{{"xdg-open", path}, {"xdg-open", ExportLocation::exportFolder()}}));

    Shell::setRunners({}, {});
}
