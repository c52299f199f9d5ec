// An encrypted phone backup chosen with Choose Folder…, then the application started
// again: the host's grant brings the backup back, and its password is asked again,
// since it is kept nowhere.
#include "channel_registry.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/startup.h"

#include "app/providers/provider_support.h"
#include "app/services/backup/backup_fixture.h"
#include "support/event_loop.h"
#include "support/qt_print.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray kPassword = "open sesame";

// One run of the application: the host's channels with the user's folder choice, the
// start-up sequence and the state the window is made with (with its attachment index),
// given the backup as the launch gives it.
struct AppRun {
    explicit AppRun(FolderPicker picker) : channels(&messenger, std::move(picker)), result(startUp(&messenger))
    {
        contacts.seedForDemo(); // keep the machine's address books out of the test
        state = std::make_unique<AppState>(
            result.database, result.databaseOpened, false, &contacts, FolderGrant(&messenger),
            std::make_shared<EmojiImages>(nullptr), [this](const DatabaseService &database, bool start) {
                return productionAttachmentIndexing(database, start, &messenger);
            });
        if (result.backupFolder)
            state->openBackupFolder(*result.backupFolder);
    }

    static StartupResult startUp(embedding::BinaryMessenger *messenger)
    {
        const auto started = Startup::run({}, FolderGrant(messenger));
        EXPECT_TRUE(waitFor(started, 30000));
        return started.result();
    }

    // Gives the password the dialog asks for and waits until the backup has opened and
    // its attachments have been indexed.
    bool open()
    {
        if (state->backupOpening()->passwordFor().isEmpty())
            return false;
        state->backupOpening()->submitPassword(QString::fromUtf8(kPassword));
        return eventually([this] { return state->databaseOpened(); }) &&
               waitFor(state->attachmentIndex()->runNow(), 30000);
    }

    embedding::LocalMessenger messenger;
    ChannelRegistry channels;
    StartupResult result;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
};

} // namespace

TEST(BackupGrantTest, AChosenBackupComesBackAfterARestartAndAsksItsPasswordAgain)
{
    QTemporaryDir home;
    const ScopedEnv homeVariable("HOME", home.path().toUtf8());
    const ScopedEnv data("XDG_DATA_HOME", home.filePath("data").toUtf8());
    const ScopedEnv stateHome("XDG_STATE_HOME", home.filePath("state").toUtf8());
    const ScopedEnv config("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    const QString backup = home.filePath("Phone backups/00008110-001A");
    BackupFixture::writeOneMessageBackup(backup,
                                         chatdb::BackupPassword{.password = kPassword, .slowRounds = 20, .rounds = 10},
                                         {.name = "Sam's iPhone", .date = QDateTime::currentDateTimeUtc()});

    int asked = 0;
    {
        AppRun first([&](const FolderRequest &, FolderAnswer answer) {
            ++asked;
            answer(backup);
        });
        ASSERT_FALSE(first.result.databaseOpened);
        first.state->chooseMessagesFolder();
        ASSERT_TRUE(eventually([&] { return !first.state->backupOpening()->passwordFor().isEmpty(); }));
        EXPECT_EQ(first.state->backupOpening()->passwordFor(), "Sam's iPhone");
        ASSERT_TRUE(first.open());
    }
    ASSERT_EQ(asked, 1);

    {
        AppRun second([&](const FolderRequest &, FolderAnswer answer) {
            ++asked;
            answer(std::nullopt);
        });
        EXPECT_EQ(second.result.backupFolder, backup) << "the grant is remembered";
        EXPECT_FALSE(second.state->databaseOpened()) << "not without its password";
        EXPECT_EQ(second.state->backupOpening()->passwordFor(), "Sam's iPhone");
        ASSERT_TRUE(second.open());
        EXPECT_EQ(asked, 1) << "the folder is not asked for again";
        EXPECT_TRUE(eventually([&] { return second.state->conversations()->conversations().size() == 1; }))
            << "the backup's one conversation";
    }
    // What was read from the decrypted backup went with it.
    EXPECT_EQ(QDir(home.filePath("data/Larkvault")).entryList({"attachment-index-*"}), QStringList());

    // Nothing the application keeps holds the password.
    QDirIterator kept(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (kept.hasNext()) {
        const QString path = kept.next();
        if (path.startsWith(backup))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_FALSE(file.readAll().contains(kPassword)) << path.toStdString();
    }
}
