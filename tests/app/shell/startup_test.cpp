#include "shell/startup.h"

#include "services/backup/backup_scratch.h"

#include "services/platform/app_info.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/platform/folder_grant.h"
#include "method_channel.h"
#include "support/event_loop.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qunsetenv("LVT_DEMO_DB");
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        DiagnosticsLog::reset();
    }

    QString makeLibrary(const QString &folder) const
    {
        QDir().mkpath(folder);
        const QString path = folder + "/chat.db";
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE handle(id TEXT); CREATE TABLE message(text TEXT)");
        return path;
    }

    const QByteArray savedHome = qgetenv("HOME");
    QTemporaryDir home;
};

} // namespace

TEST_F(StartupTest, ChoosesTheDatabasePath)
{
    const QString folder = home.filePath("Backup");
    QDir().mkpath(folder);
    const QString homeLibrary = home.path() + "/Library/Messages/chat.db";
    const QString copiedHome = home.filePath("mac-home");
    const QString copiedHomeLibrary = makeLibrary(copiedHome + "/Library/Messages");

    struct Case {
        const char *what;
        Startup::Inputs inputs;
        std::optional<QString> granted;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"nothing given", {}, std::nullopt, homeLibrary},
        {"empty demo counts as unset", {"", std::nullopt, false}, std::nullopt, homeLibrary},
        {"demo wins", {"/demo/chat.db", "/arg/chat.db", false}, "/granted", "/demo/chat.db"},
        {"argument before grant", {"", "/arg/my.db", false}, "/granted", "/arg/my.db"},
        {"a folder argument means its chat.db", {"", folder, false}, "/granted", folder + "/chat.db"},
        {"a relative argument is made absolute",
         {"", "some/chat.db", false},
         std::nullopt,
         QDir::current().absoluteFilePath("some/chat.db")},
        {"grant before home (a folder that is gone is named as it was)", {}, "/granted", "/granted"},
        {"a copied home folder means its Library/Messages/chat.db",
         {"", copiedHome, false},
         std::nullopt,
         copiedHomeLibrary},
        {"a folder holding Messages/ means its chat.db",
         {"", copiedHome + "/Library", false},
         std::nullopt,
         copiedHomeLibrary},
        {"a granted folder follows the same rule", {}, copiedHome, copiedHomeLibrary},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Startup::chooseDatabasePath(c.inputs, c.granted), c.expected) << c.what;
}

TEST_F(StartupTest, ReadsItsInputsFromTheEnvironment)
{
    qputenv("LVT_DEMO_DB", "");
    qputenv("APP_SANDBOX_CONTAINER_ID", "");
    Startup::Inputs inputs = Startup::inputsFromProcess();
    EXPECT_TRUE(inputs.demoDb.isEmpty());
    EXPECT_TRUE(inputs.sandboxed); // present, even empty

    qputenv("LVT_DEMO_DB", "/demo/chat.db");
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    inputs = Startup::inputsFromProcess();
    EXPECT_EQ(inputs.demoDb, "/demo/chat.db");
    EXPECT_FALSE(inputs.sandboxed);
}

TEST_F(StartupTest, TriesTheChosenDatabaseOnceAndLogsTheOutcome)
{
    const QString homeLibrary = makeLibrary(home.path() + "/Library/Messages");
    const QString argumentLibrary = makeLibrary(home.filePath("elsewhere"));

    struct Case {
        const char *what;
        Startup::Inputs inputs;
        QString path;
        bool opened;
        bool demo;
        QString problem; // shown at once
    };
    const QString damaged = home.filePath("damaged/chat.db");
    QDir().mkpath(home.filePath("damaged"));
    QFile junk(damaged);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    const std::vector<Case> cases = {
        {"missing demo library",
         {"/nonexistent/demo.db", std::nullopt, true},
         "/nonexistent/demo.db",
         false,
         true,
         "There is no chat.db there."},
        {"home library", {}, homeLibrary, true, false, ""},
        {"folder from the command line",
         {"", home.filePath("elsewhere"), false},
         argumentLibrary,
         true,
         false,
         ""},
        {"damaged library from the command line",
         {"", damaged, false},
         damaged,
         false,
         false,
         "This file is not an SQLite database, or it is encrypted or damaged."},
    };
    for (const auto &c : cases) {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        const auto future = Startup::run(c.inputs, FolderGrant(nullptr)); // no host: the home folder is HOME
        ASSERT_TRUE(waitFor(future)) << c.what;
        const StartupResult result = future.result();
        EXPECT_EQ(result.database.dbPath(), c.path) << c.what;
        EXPECT_EQ(result.databaseOpened, c.opened) << c.what;
        EXPECT_EQ(result.demoMode, c.demo) << c.what;
        EXPECT_EQ(result.openProblem, c.problem) << c.what;

        const QStringList lines = DiagnosticsLog::entries();
        ASSERT_EQ(lines.size(), 2) << c.what;
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  app.start version=%1 sandboxed=%2")
                                          .arg(AppInfo::version(), c.inputs.sandboxed ? "true" : "false")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  db.open ok=%1 demo=%2")
                                          .arg(c.opened ? "true" : "false", c.demo ? "true" : "false")))
            << lines[1].toStdString();
    }
}

TEST_F(StartupTest, OpensTheFolderGrantedThroughTheHost)
{
    const QString granted = makeLibrary(home.filePath("Copied/Messages"));
    embedding::LocalMessenger host;
    embedding::MethodChannel(&host, "com.larkvault.app/grant")
        .setMethodCallHandler([&](const embedding::MethodCall &call, embedding::MethodResultReply reply) {
            if (call.method == QLatin1String("resolve"))
                return reply.success(home.filePath("Copied/Messages"));
            reply.notImplemented();
        });
    const auto future = Startup::run({}, FolderGrant(&host));
    ASSERT_TRUE(waitFor(future));
    EXPECT_EQ(future.result().database.dbPath(), granted);
    EXPECT_TRUE(future.result().databaseOpened);
}

namespace {

// A backup (or a folder of them) on the command line, or granted through Choose Folder…
// in an earlier run, is left to the window, which may have to ask its password;
// start-up also clears what a crashed run left decrypted.
TEST_F(StartupTest, LeavesABackupToTheWindowAndClearsLeftDecryptedFiles)
{
    const QString backup = home.filePath("backups/00008110-phone");
    ASSERT_TRUE(QDir().mkpath(backup));
    QFile manifest(backup + "/Manifest.db");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.close();
    const QString left = BackupScratch::parentFolder() + "/2147483646-crashed";
    ASSERT_TRUE(QDir().mkpath(left));

    const struct {
        std::optional<QString> argument;
        std::optional<QString> granted;
        std::optional<QString> backupFolder;
    } cases[] = {
        {backup, std::nullopt, backup},
        {home.filePath("backups"), std::nullopt, home.filePath("backups")},
        {home.filePath("nothing-here"), std::nullopt, std::nullopt},
        {std::nullopt, backup, backup},
        {std::nullopt, home.filePath("backups"), home.filePath("backups")},
        // The command line comes before the grant, as for a library.
        {home.filePath("nothing-here"), backup, std::nullopt},
    };
    for (const auto &c : cases) {
        embedding::LocalMessenger host;
        embedding::MethodChannel(&host, "com.larkvault.app/grant")
            .setMethodCallHandler([&](const embedding::MethodCall &call, embedding::MethodResultReply reply) {
                if (call.method == QLatin1String("resolve") && c.granted)
                    return reply.success(*c.granted);
                reply.success(embedding::EncodableValue());
            });
        const auto future = Startup::run({"", c.argument, false}, FolderGrant(&host));
        ASSERT_TRUE(waitFor(future));
        EXPECT_FALSE(future.result().databaseOpened);
        EXPECT_EQ(future.result().backupFolder, c.backupFolder)
            << c.argument.value_or("-").toStdString() << " " << c.granted.value_or("-").toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(left));
}

} // namespace
