#include "cli/command_line.h"
#include "cli/export_backup.h"
#include "services/backup/backup_scratch.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_location.h"

#include "app/services/backup/backup_fixture.h"
#include "mklibrary/backup_output.h"
#include "mklibrary/library_generator.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One generated library written three ways: as a Mac folder, as a plain backup and as an
// encrypted one, the backups read-only. Exporting each must give the same documents.
class BackupExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        mklibrary::GeneratorOptions options;
        options.messages = 800;
        options.attachments = 40;
        options.outDir = folder->filePath("mac");
        mklibrary::generateLibrary(options);
        options.outDir = folder->filePath("plain");
        mklibrary::generateBackup(options, std::nullopt);
        options.outDir = folder->filePath("encrypted");
        mklibrary::generateBackup(options, chatdb::BackupPassword{.password = "s3cret pw", .slowRounds = 50});
        QFile passwordFile(folder->filePath("password"));
        if (passwordFile.open(QIODevice::WriteOnly))
            passwordFile.write("s3cret pw\n");
        for (const char *backup : {"plain", "encrypted"})
            BackupFixture::setReadOnly(folder->filePath(backup), true);
    }
    static void TearDownTestSuite()
    {
        for (const char *backup : {"plain", "encrypted"})
            BackupFixture::setReadOnly(folder->filePath(backup), false);
        delete folder;
    }

    void SetUp() override
    {
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", out.filePath("data").toUtf8());
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedData);
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
    }

    static int run(QStringList arguments)
    {
        arguments.prepend("export");
        return CommandLine::run(arguments, nullptr);
    }

    // Every document of a folder by name, as a digest of its bytes.
    static QMap<QString, QByteArray> digests(const QString &path)
    {
        QMap<QString, QByteArray> documents;
        for (const QFileInfo &file : QDir(path).entryInfoList(QDir::Files)) {
            QFile input(file.filePath());
            if (input.open(QIODevice::ReadOnly))
                documents.insert(file.fileName(),
                                 QCryptographicHash::hash(input.readAll(), QCryptographicHash::Sha256).toHex());
        }
        return documents;
    }

    static inline QTemporaryDir *folder = nullptr;
    QTemporaryDir out;
    QByteArray savedData;
};

TEST_F(BackupExportTest, BackupsExportTheSameDocumentsAsTheMacFolder)
{
    const QString macDb = folder->filePath("mac/Library/Messages/chat.db");
    const QStringList plainBefore = BackupFixture::snapshot(folder->filePath("plain"));
    const QStringList encryptedBefore = BackupFixture::snapshot(folder->filePath("encrypted"));
    for (const char *format : {"txt", "csv"}) {
        SCOPED_TRACE(format);
        const QString mac = out.filePath(QStringLiteral("mac-") + format);
        const QString plain = out.filePath(QStringLiteral("plain-") + format);
        const QString encrypted = out.filePath(QStringLiteral("encrypted-") + format);
        ASSERT_EQ(run({"--db", macDb, "--all", "--format", format, "--out-dir", mac}), 0);
        ASSERT_EQ(run({"--db", folder->filePath("plain"), "--all", "--format", format, "--out-dir", plain}), 0);
        ASSERT_EQ(run({"--db", folder->filePath("encrypted"), "--password-file", folder->filePath("password"),
                       "--all", "--format", format, "--out-dir", encrypted}),
                  0);
        const QMap<QString, QByteArray> expected = digests(mac);
        EXPECT_GT(expected.size(), 10);
        // Named from the address book: the phone's book names people as the Mac's does.
        EXPECT_TRUE(std::any_of(expected.keyBegin(), expected.keyEnd(),
                                [](const QString &name) { return name.contains("Jordan_Avery"); }));
        EXPECT_EQ(digests(plain), expected);
        EXPECT_EQ(digests(encrypted), expected);
    }
    EXPECT_EQ(BackupFixture::snapshot(folder->filePath("plain")), plainBefore);
    EXPECT_EQ(BackupFixture::snapshot(folder->filePath("encrypted")), encryptedBefore);
    EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty())
        << "the decrypted files are gone once the command ends";
}

TEST_F(BackupExportTest, AWrongOrMissingPasswordWritesNothing)
{
    QFile wrong(out.filePath("wrong"));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write("s3cret PW\n");
    wrong.close();
    const QString documents = out.filePath("documents");
    EXPECT_EQ(run({"--db", folder->filePath("encrypted"), "--password-file", wrong.fileName(), "--all", "--format",
                   "txt", "--out-dir", documents}),
              1);
    EXPECT_EQ(run({"--db", folder->filePath("encrypted"), "--all", "--format", "txt", "--out-dir", documents}), 1);
    EXPECT_EQ(run({"--db", folder->filePath("encrypted"), "--password-file", out.filePath("absent"), "--all",
                   "--format", "txt", "--out-dir", documents}),
              1);
    EXPECT_FALSE(QFileInfo::exists(documents));
    EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty());
}

// A folder holding several backups is no library: the command names them and how to
// pick one; a folder holding one backup, or a copied home folder, is opened.
TEST_F(BackupExportTest, AFolderIsReadByTheSameRuleAsTheWindow)
{
    ExportCommandOptions options;
    options.dbPath = folder->path();
    const ExportLibrary several = ExportLibrary::open(options);
    EXPECT_EQ(several.exitStatus, 2);
    EXPECT_TRUE(several.problem.startsWith("this folder holds 2 backups; give one of them as --db:"))
        << several.problem.toStdString();
    for (const char *backup : {"plain", "encrypted"})
        EXPECT_TRUE(several.problem.contains("\n  " + folder->filePath(backup) + "  (")) << backup;
    EXPECT_EQ(run({"--db", folder->path(), "--all", "--format", "txt", "--out-dir", out.filePath("several")}),
              2);
    EXPECT_FALSE(QFileInfo::exists(out.filePath("several")));

    const QString mac = out.filePath("mac");
    ASSERT_EQ(run({"--db", folder->filePath("mac/Library/Messages/chat.db"), "--all", "--format", "txt",
                   "--out-dir", mac}),
              0);
    for (const char *given : {"mac", "mac/Library", "mac/Library/Messages"}) {
        SCOPED_TRACE(given);
        const QString documents = out.filePath("from-" + QString::fromLatin1(given).replace('/', '-'));
        ASSERT_EQ(run({"--db", folder->filePath(given), "--all", "--format", "txt", "--out-dir", documents}),
                  0);
        EXPECT_EQ(digests(documents), digests(mac));
    }
}

} // namespace
