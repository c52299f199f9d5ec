#include "providers/backup_opening.h"

#include "app/services/backup/backup_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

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

} // namespace
