/*
 * Opens plain and encrypted backups from start to end and checks what comes out, what is refused
 * and what stays on disk. Opening puts the messages database and the attachments it can resolve
 * into a private scratch folder, which lives as long as the returned library. Most tests therefore
 * look at three things: the result or the named problem, an unchanged snapshot of the backup, and
 * no scratch folder of this process left over. That last check covers every folder named after
 * this process, so a test that leaves one behind makes later ones fail. The backups are made with
 * BackupWriter and damaged on copies.
 */
#include "services/backup/backup_keybag.h"
#include "services/backup/backup_library.h"
#include "services/backup/backup_plist.h"
#include "services/backup/backup_scratch.h"
#include "services/library/attachment_details.h"
#include "services/library/database_service.h"

#include "app/services/backup/backup_fixture.h"
#include "app/services/library_test_support.h"
#include "chatdb/backup_writer.h"
#include "support/chat_db_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <stop_token>
#include <thread>

namespace {

using LibraryTest::resultOf;

const QByteArray kPassword = "correct horse";
// 47 bytes, one short of three 16-byte cipher blocks. Padding left on after decryption would show
// in both the content and the size.
const QByteArray kPhoto = "the photo's bytes, not a whole number of blocks";

// Few rounds: the derivation itself is checked against published values elsewhere.
chatdb::BackupPassword password()
{
    return {.password = kPassword, .slowRounds = 20, .rounds = 10};
}

// A file that cannot be opened reads as empty, so compare the result only with content that is not
// empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A phone's messages with three attachments: one in the backup, one the backup lists
// without its file, one whose name climbs out of the attachments folder to a file the
// backup does hold.
class BackupAttachments : public ::testing::TestWithParam<bool> {
protected:
    // Fills a messages database, turns its attachment paths into the form a phone stores, then
    // files the database and the attachments in a backup. The test parameter decides whether that
    // backup is encrypted.
    void SetUp() override
    {
        ASSERT_TRUE(library.isValid());
        const qint64 alice = library.addHandle("+15555550100");
        const qint64 chat = library.addChat("+15555550100", {alice});
        const qint64 message = library.addMessage(MessageSpec().text("three files").from(alice).inChat(chat));
        // The order matters: the rows are read back by ROWID below, and the test expects the
        // records as photo, cloud, escape.
        for (const char *name : {"photo.txt", "cloud.txt", "escape.txt"})
            library.addAttachment(message, LibraryTest::attachment(name, QStringLiteral("text/plain")));
        // The fixture writes paths as a Mac has them; a phone keeps the same files under
        // Library/SMS.
        library.database().exec("UPDATE attachment SET filename = replace(filename, '~/Library/Messages/', "
                                 "'~/Library/SMS/')");
        // Resolved, the two ".." steps lead out of Attachments and SMS to
        // Library/AddressBook/secret.txt.
        library.database().exec("UPDATE attachment SET filename = '/var/mobile/Library/SMS/Attachments/../../"
                                 "AddressBook/secret.txt' WHERE transfer_name = 'escape.txt'");
        // Closed before the backup is written, because addFile takes the database as an ordinary
        // file and an open connection may still hold changes outside it.
        library.close();

        chatdb::BackupWriter backup(folder.path(), GetParam() ? std::optional(password()) : std::nullopt);
        backup.addFile("HomeDomain", "Library/SMS/sms.db", library.databasePath());
        const QString photo = source.filePath("photo");
        const QString secret = source.filePath("secret");
        writeFile(photo, kPhoto);
        writeFile(secret, "never to be read as an attachment");
        // The stored paths are read back instead of being spelled out, so the backup lists the
        // attachments under the very names the database uses.
        const auto sms = LibraryTest::readOnly(library.databasePath());
        SQLite::Statement names(*sms, "SELECT filename FROM attachment ORDER BY ROWID");
        QStringList stored;
        while (names.executeStep())
            stored.append(QString::fromUtf8(names.getColumn(0).getText()));
        // mid(2) drops the leading "~/", since paths in a backup are relative to their domain:
        // "~/Library/SMS/x" becomes "Library/SMS/x".
        backup.addFile("MediaDomain", stored.at(0).mid(2), photo);
        backup.listMissingFile("MediaDomain", stored.at(1).mid(2));
        // Filed under the unresolved name, so a plain lookup by name would find it. Only a check
        // of where the path leads can keep it out.
        backup.addFile("MediaDomain", "Library/SMS/Attachments/../../AddressBook/secret.txt", secret);
        backup.finish();
    }

    // An ASSERT leaves only the function it stands in. If the file cannot be opened the test is
    // marked as failed, but SetUp carries on.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ChatDbFixture library;
    QTemporaryDir folder;
    // The unencrypted originals, kept outside the backup so that its folder holds nothing but what
    // the writer put there.
    QTemporaryDir source;
};

TEST_P(BackupAttachments, FilesAreFoundByFileIdAndNothingLeavesItsFolder)
{
    // Opening has to work without write access, as on a read-only medium. The snapshot is taken in
    // this state for comparison at the end.
    BackupFixture::setReadOnly(folder.path(), true);
    const QStringList before = BackupFixture::snapshot(folder.path());
    {
        // The inner block ends the library's life, so the checks after it see what remains once
        // the last owner has gone.
        const BackupLibrary::Opened opened =
            BackupLibrary::open(folder.path(), GetParam() ? std::optional(kPassword) : std::nullopt);
        ASSERT_TRUE(opened.library) << opened.message.toStdString();
        const QString messages = QFileInfo(opened.library->databasePath()).absolutePath();
        const QList<AttachmentRecord> records =
            resultOf(DatabaseService(opened.library->databasePath()).listAttachments());
        ASSERT_EQ(records.size(), 3);

        EXPECT_TRUE(records.at(0).path.startsWith(messages + "/Attachments/"));
        EXPECT_EQ(bytesOf(records.at(0).path), kPhoto);
        EXPECT_EQ(records.at(0).size, kPhoto.size());
        // No size is how a missing file is told apart; a size of 0 would mean an empty file that
        // exists.
        EXPECT_FALSE(records.at(1).size) << "listed, but its file is not in the backup: missing";
        EXPECT_FALSE(records.at(2).size) << "a name that leaves the attachments folder is missing";

        // Only the messages, the file list and the one attachment were written.
        QStringList written;
        // The database lies in Library/Messages of the private folder, so going up from there
        // reaches its root and the walk covers everything written.
        QDirIterator it(QFileInfo(messages).absolutePath() + "/..", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            written.append(QFileInfo(it.next()).fileName());
        // The iterator gives no fixed order. Sorted, the capital M of Manifest.db comes before the
        // lower-case names.
        written.sort();
        EXPECT_EQ(written, QStringList({"Manifest.db", "chat.db", "photo.txt"}));
    }
    EXPECT_EQ(BackupFixture::snapshot(folder.path()), before);
    EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty())
        << "the private folder goes with the library";
    // Write access has to come back, or the temporary folder could not delete its contents.
    BackupFixture::setReadOnly(folder.path(), false);
}

// Bool() gives false and true: once with the plain backup, once with the encrypted one.
INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, BackupAttachments, ::testing::Bool());

// A small encrypted and a small plain backup, each copied and damaged by one case.
TEST(BackupLibraryTest, ProblemsAreNamedAndTheBackupIsOnlyRead)
{
    QTemporaryDir work;
    const auto write = [&](const QString &name, const std::optional<chatdb::BackupPassword> &secret) {
        BackupFixture::writeOneMessageBackup(work.filePath(name), secret);
        return work.filePath(name);
    };
    const QString encrypted = write("encrypted", password());
    const QString plain = write("plain", std::nullopt);
    // A backup names a file by the SHA-1 of its domain, a hyphen and its path, here
    // "HomeDomain-Library/SMS/sms.db", inside a folder named after the first two hex digits.
    const QString smsFile = "/3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28";
    ASSERT_TRUE(QFileInfo::exists(plain + smsFile)) << "sms.db is filed under its published fileID";

    // A negative number is cut off the end, any other is the length to keep. Taking off 5 bytes
    // breaks the last cipher block, which decryption can notice. Keeping 4096 leaves 256 whole
    // blocks, so that damage has to be found in the database itself.
    const auto cut = [](qint64 keep) {
        return [keep](const QString &folder) {
            QFile manifest(folder + "/Manifest.db");
            return manifest.resize(keep < 0 ? manifest.size() + keep : keep);
        };
    };
    const auto olderKind = &BackupFixture::makeOlderKind;
    const char *olderKindMessage = "This backup was made by iOS 9 or earlier (it has Manifest.mbdb, not "
                                   "Manifest.db); Larkvault reads backups made by iOS 10 or later.";
    // Its classes, but no record saying how the password makes the key that wraps them.
    const auto unknownDerivation = [](const QString &folder) {
        return BackupFixture::rewriteKeybag(folder,
                                            [](QByteArray bag) { return bag.replace("DPSL", "XXXX"); });
    };
    // The returned function runs after this call has ended, so it holds tag and rounds by value.
    const auto askForRounds = [](const char *tag, quint32 rounds) {
        return [tag, rounds](const QString &folder) {
            return BackupFixture::rewriteKeybag(
                folder, [&](const QByteArray &bag) { return BackupFixture::withCount(bag, tag, rounds); });
        };
    };
    const auto cutKeybag = [](const QString &folder) {
        return BackupFixture::rewriteKeybag(folder,
                                            [](const QByteArray &bag) { return bag.left(bag.size() / 2); });
    };
    const char *manyRoundsMessage =
        "This backup's keybag asks for far more password rounds than iPhones use, as a "
        "damaged or forged backup would; Larkvault does not try a password on it.";
    const char *damagedKeysMessage = "The backup's keys in Manifest.plist are damaged or incomplete.";
    // An empty damage leaves the copy as it is. The wrong password differs only by a trailing
    // space, so input must not be trimmed. The case asking for endless rounds through ITER gives
    // no password and still expects "unsupported": such a bag is turned down before a password is
    // asked for.
    const struct Case {
        const char *name;
        QString original;
        std::function<bool(const QString &)> damage;
        std::optional<QByteArray> password;
        BackupLibrary::Problem problem;
        const char *message;
    } cases[] = {
        {"wrong password",
         encrypted,
         {},
         QByteArray("correct horse "),
         BackupLibrary::Problem::wrongPassword,
         "That password does not open this backup."},
        {"no password",
         encrypted,
         {},
         std::nullopt,
         BackupLibrary::Problem::needsPassword,
         "This backup is encrypted: it needs its password."},
        {"keybag with an unknown derivation", encrypted, unknownDerivation, kPassword,
         BackupLibrary::Problem::unsupported,
         "This backup is encrypted in a way Larkvault does not support."},
        {"keybag asking for endless password rounds", encrypted, askForRounds("DPIC", 0x7fffffff), kPassword,
         BackupLibrary::Problem::unsupported, manyRoundsMessage},
        {"keybag asking for endless rounds", encrypted, askForRounds("ITER", 0x7fffffff), std::nullopt,
         BackupLibrary::Problem::unsupported, manyRoundsMessage},
        {"keybag cut short", encrypted, cutKeybag, kPassword, BackupLibrary::Problem::damaged,
         damagedKeysMessage},
        {"encrypted manifest cut mid-block", encrypted, cut(-5), kPassword, BackupLibrary::Problem::damaged,
         "The backup's file list (Manifest.db) is damaged or incomplete."},
        {"encrypted manifest cut to a page", encrypted, cut(4096), kPassword, BackupLibrary::Problem::damaged,
         "The backup's file list (Manifest.db) is damaged or incomplete."},
        {"plain manifest cut to a page", plain, cut(4096), std::nullopt, BackupLibrary::Problem::damaged,
         "The backup's file list (Manifest.db) is damaged or incomplete."},
        {"sms.db missing", plain, [&](const QString &folder) { return QFile::remove(folder + smsFile); },
         std::nullopt, BackupLibrary::Problem::noMessages,
         "This backup holds no messages (its sms.db is missing)."},
        {"encrypted sms.db missing", encrypted,
         [&](const QString &folder) { return QFile::remove(folder + smsFile); }, kPassword,
         BackupLibrary::Problem::noMessages, "This backup holds no messages (its sms.db is missing)."},
        {"made before iOS 10", plain, olderKind, std::nullopt, BackupLibrary::Problem::unsupported,
         olderKindMessage},
        {"encrypted, made before iOS 10", encrypted, olderKind, kPassword,
         BackupLibrary::Problem::unsupported, olderKindMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The distance between the addresses is the case's index, which gives each copy its own
        // folder: case-0, case-1 and so on. It works only because c is a reference into the array.
        const QString copy = work.filePath(QStringLiteral("case-%1").arg(&c - cases));
        ASSERT_TRUE(BackupFixture::copyTree(c.original, copy));
        // Calling an empty std::function would throw.
        if (c.damage) {
            ASSERT_TRUE(c.damage(copy));
        }
        // Only now, as the damage itself needs to write to the copy.
        BackupFixture::setReadOnly(copy, true);
        const QStringList before = BackupFixture::snapshot(copy);
        const BackupLibrary::Opened opened = BackupLibrary::open(copy, c.password);
        EXPECT_FALSE(opened.library);
        EXPECT_EQ(opened.problem, c.problem);
        EXPECT_EQ(opened.message, c.message);
        EXPECT_EQ(BackupFixture::snapshot(copy), before);
        // The failed result is still in scope here, so the scratch folder must have been removed
        // by open itself and not by some later destructor.
        EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty());
        BackupFixture::setReadOnly(copy, false);
    }

    // The right password, for contrast: the same backup opens.
    const BackupLibrary::Opened opened = BackupLibrary::open(encrypted, kPassword);
    // The cases worked on copies, so the original is still whole. This also shows that the
    // refusals above come from the damage and not from the way the backup was made.
    ASSERT_TRUE(opened.library) << opened.message.toStdString();
    EXPECT_EQ(DatabaseService(opened.library->databasePath()).openProblem(), QString());
}

// The right password with a keybag cut at any length: either the bag still holds every
// key the backup needs and it opens, or it is called damaged; never a wrong password.
TEST(BackupLibraryTest, AKeybagCutAnywhereIsDamagedNotAWrongPassword)
{
    QTemporaryDir work;
    const QString original = work.filePath("original");
    BackupFixture::writeOneMessageBackup(original, password());
    const QByteArray bag = *BackupPlist::read(original + "/Manifest.plist")->data("BackupKeyBag");
    const QString copy = work.filePath("copy");
    ASSERT_TRUE(BackupFixture::copyTree(original, copy));
    // Covers each length from 0 up to one byte short of the whole bag.
    for (qsizetype keep = 0; keep < bag.size(); ++keep) {
        SCOPED_TRACE(keep);
        // The cut is made from the bag saved at the start and not from the one now in the copy,
        // which the round before has already shortened.
        ASSERT_TRUE(BackupFixture::rewriteKeybag(copy, [&](const QByteArray &) { return bag.left(keep); }));
        const BackupLibrary::Opened result = BackupLibrary::open(copy, kPassword);
        // A late cut may take away only what this backup does not need, and then opening it is
        // right.
        if (result.library)
            continue;
        EXPECT_EQ(result.problem, BackupLibrary::Problem::damaged);
        EXPECT_EQ(result.message, "The backup's keys in Manifest.plist are damaged or incomplete.");
    }
    EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty());
}

// A keybag asking for the most rounds still tried (minutes of work): a stop request ends
// the opening within moments, as stopped.
TEST(BackupLibraryTest, AStopEndsTheKeyDerivationAtOnce)
{
    QTemporaryDir work;
    const QString backup = work.filePath("backup");
    BackupFixture::writeOneMessageBackup(backup, password());
    // The count is exactly the limit, so the bag passes the parser and the long derivation really
    // starts. One more would be refused at once, and nothing would be left to stop.
    ASSERT_TRUE(BackupFixture::rewriteKeybag(backup, [](const QByteArray &bag) {
        return BackupFixture::withCount(bag, "DPIC", BackupKeybag::kMostPasswordIterations);
    }));
    std::stop_source stop;
    // open blocks this thread, so the stop comes from a second one, after a pause that gives the
    // derivation time to begin.
    std::thread stopper([&] {
        QThread::msleep(100);
        stop.request_stop();
    });
    const BackupLibrary::Opened opened = BackupLibrary::open(backup, kPassword, stop.get_token());
    stopper.join();
    EXPECT_FALSE(opened.library);
    // A stopped derivation gives an empty key. It must be told apart from a wrong password, as the
    // password here is the right one.
    EXPECT_EQ(opened.problem, BackupLibrary::Problem::stopped);
    EXPECT_TRUE(BackupFixture::ownScratchFolders(BackupScratch::parentFolder()).isEmpty());
}

TEST(BackupScratchTest, IsPrivateAndGoesWithItsOwnerOrAtTheNextStart)
{
    const QString parent = BackupScratch::parentFolder();
    QString path;
    {
        const std::unique_ptr<BackupScratch> scratch = BackupScratch::create();
        ASSERT_TRUE(scratch);
        path = scratch->path();
        // Both levels must be closed to other users, because the folder can hold decrypted
        // messages.
        for (const QString &folder : {parent, path}) {
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0700u) << folder.toStdString();
        }
        // Gives the folder some content, so its removal has to be recursive.
        ASSERT_TRUE(QDir().mkpath(path + "/Library/Messages"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // A folder left by a process that is gone (pid numbers never reach 2^31 - 2 here), and
    // one of a running process (this one), which stays.
    const QString left = parent + "/2147483646-abcdef";
    // A scratch folder's name starts with the process number and a hyphen, and that number is what
    // tells a leftover from a folder in use.
    const QString running = parent + QStringLiteral("/%1-kept").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(left + "/Library"));
    ASSERT_TRUE(QDir().mkpath(running));
    BackupScratch::removeLeftovers();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(running));
    // Nothing owns this folder, so the test removes it. Left in place it would count as one of
    // this process's scratch folders and fail the checks in other tests.
    QDir(running).removeRecursively();
}

} // namespace
