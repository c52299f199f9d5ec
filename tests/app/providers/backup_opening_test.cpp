#include "providers/backup_opening.h"

#include "services/backup/backup_keybag.h"
#include "services/backup/backup_scratch.h"

#include "app/services/backup/backup_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A backup iOS 9 made cannot be read whatever its password, so none is asked for: the
// reason goes to the permission screen at once.
TEST(BackupOpeningTest, AnOlderBackupIsRefusedWithoutAskingItsPassword)
{
    QTemporaryDir folder;
    const QString backup = folder.filePath("00008030-old");
    BackupFixture::writeOneMessageBackup(backup, chatdb::BackupPassword{.password = "pw", .slowRounds = 20, .rounds = 10},
                                         {.name = "Old iPhone", .date = QDateTime::currentDateTimeUtc()});
    ASSERT_TRUE(BackupFixture::makeOlderKind(backup));

    BackupOpening opening;
    QSignalSpy failed(&opening, &BackupOpening::failed);
    ASSERT_TRUE(opening.begin(folder.path())) << "found in its parent folder too";
    EXPECT_EQ(opening.passwordFor(), QString());
    ASSERT_TRUE(failed.count() == 1 || failed.wait(10000));
    EXPECT_TRUE(failed.first().first().toString().startsWith("This backup was made by iOS 9 or earlier"));
    EXPECT_EQ(opening.passwordFor(), QString());
}

// Cancel in the password dialog, or quitting, stops the opening's key derivation: a
// keybag asking for the most rounds still tried would keep a core busy for minutes.
TEST(BackupOpeningTest, CancelStopsTheKeyDerivation)
{
    QTemporaryDir folder;
    const QString backup = folder.filePath("00008030-slow");
    BackupFixture::writeOneMessageBackup(
        backup, chatdb::BackupPassword{.password = "pw", .slowRounds = 20, .rounds = 10},
        {.name = "Slow iPhone", .date = QDateTime::currentDateTimeUtc()});
    ASSERT_TRUE(BackupFixture::rewriteKeybag(backup, [](const QByteArray &bag) {
        return BackupFixture::withCount(bag, "DPIC", BackupKeybag::kMostPasswordIterations);
    }));

    BackupOpening opening;
    ASSERT_TRUE(opening.begin(backup));
    ASSERT_EQ(opening.passwordFor(), "Slow iPhone");
    opening.submitPassword("pw");
    EXPECT_TRUE(opening.busy());
    QThread::msleep(100);
    opening.cancel();
    EXPECT_FALSE(opening.busy());
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(3000)) << "the derivation went on";
    EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty());
}

} // namespace
