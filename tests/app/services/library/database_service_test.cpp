#include "services/library/database_service.h"
#include "services/library/library_connection.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int messageCount(const QString &path)
{
    auto db = LibraryConnection::open(path);
    return db->execAndGet("SELECT count(*) FROM message").getInt();
}

// A live library caught mid-write: WAL mode, the newest row only in the -wal file,
// copied without its -shm (as a backup or a copy from another machine would be).
QString copyOfLiveLibrary(const QDir &scratch, const QString &folderName)
{
    const QString live = scratch.filePath("live.db");
    SQLite::Database writer(live.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    writer.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                "CREATE TABLE handle(id TEXT); CREATE TABLE message(text TEXT); INSERT INTO message "
                "VALUES('checkpointed');"
                "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO message VALUES('only in the wal');");
    scratch.mkpath(folderName);
    const QString copy = scratch.filePath(folderName + "/chat.db");
    QFile::copy(live, copy);
    QFile::copy(live + "-wal", copy + "-wal");
    return copy;
}

// Makes a folder read-only; false when that does not stop writing (as for root).
bool makeReadOnly(const QString &folder)
{
    return ::chmod(QFile::encodeName(folder).constData(), 0555) == 0 &&
           ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

class DatabaseServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    void TearDown() override
    {
        // Let the temporary folder remove what it holds.
        for (const QString &name : QDir(scratch.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ::chmod(QFile::encodeName(scratch.filePath(name)).constData(), 0755);
    }

    QTemporaryDir scratch;
};

} // namespace

TEST_F(DatabaseServiceTest, TestOpenSaysWhetherTheFileOpensAsSQLite)
{
    const QString real = scratch.filePath("real.db");
    {
        SQLite::Database db(real.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE handle(id TEXT); CREATE TABLE message(text TEXT); INSERT INTO message "
                "VALUES('hello')");
    }
    writeFile(scratch.filePath("notes.txt"),
              QByteArray("These are not the droids you are looking for.\n").repeated(10));
    writeFile(scratch.filePath("one-byte.txt"), "x"); // SQLite reads this as an empty database
    writeFile(scratch.filePath("empty.db"), "");

    struct Case {
        QString path;
        bool expected;
    };
    const std::vector<Case> cases = {
        {real, true},
        {scratch.filePath("missing.db"), false},
        {scratch.filePath("notes.txt"), false},
        {scratch.filePath("one-byte.txt"), false},
        {scratch.filePath("empty.db"), false},
        {scratch.path(), false},
        {QString(), false},
    };
    const QByteArray before = digestOf(real);
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseService(c.path).testOpen(), c.expected) << c.path.toStdString();
    EXPECT_EQ(digestOf(real), before);
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath("missing.db")));
}

TEST_F(DatabaseServiceTest, EachFailureToOpenSaysWhatHappened)
{
    const QString library = scratch.filePath("chat.db");
    const QString foreign = scratch.filePath("foreign.db");
    const QString locked = scratch.filePath("locked.db");
    const QString unreadable = scratch.filePath("unreadable.db");
    for (const QString &path : {library, foreign, locked, unreadable}) {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(path == foreign ? "CREATE TABLE notes(text TEXT)"
                                : "CREATE TABLE handle(id TEXT); CREATE TABLE message(text TEXT)");
    }
    writeFile(scratch.filePath("notes.txt"), QByteArray("Not a database at all.\n").repeated(10));
    writeFile(scratch.filePath("empty.db"), "");
    SQLite::Database writer(locked.toStdString(), SQLite::OPEN_READWRITE);
    writer.exec("BEGIN EXCLUSIVE; INSERT INTO message VALUES('uncommitted')");
    const bool permissionsApply =
        ::chmod(QFile::encodeName(unreadable).constData(), 0) == 0 && !QFileInfo(unreadable).isReadable();

    const struct {
        QString path;
        QString problem;
    } cases[] = {
        {library, ""},
        {scratch.filePath("missing.db"), "There is no chat.db there."},
        {scratch.path(), "There is no chat.db there."},
        {scratch.filePath("notes.txt"), "This file is not an SQLite database, or it is encrypted or damaged."},
        {scratch.filePath("empty.db"), "This file is not an SQLite database, or it is encrypted or damaged."},
        {foreign, "This is not a Messages library."},
        {locked, "Another program is writing to the library; try again when it has finished."},
        {unreadable, permissionsApply ? "The library cannot be read: permission denied." : ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseService(c.path).openProblem(), c.problem) << c.path.toStdString();
    writer.exec("ROLLBACK");
}

TEST_F(DatabaseServiceTest, DefaultPathIsUnderHome)
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/home/alice");
    EXPECT_EQ(DatabaseService::defaultDbPath(), "/home/alice/Library/Messages/chat.db");
    qputenv("HOME", saved);
}

TEST_F(DatabaseServiceTest, ReadsRowsStillInTheWriteAheadLog)
{
    const QString copy = copyOfLiveLibrary(QDir(scratch.path()), "copy");
    const QByteArray before = digestOf(copy);
    EXPECT_TRUE(DatabaseService(copy).testOpen());
    EXPECT_EQ(messageCount(copy), 2);
    EXPECT_EQ(digestOf(copy), before);
}

TEST_F(DatabaseServiceTest, OpensAWalLibraryInAReadOnlyFolder)
{
    // Without -wal nothing is missed by an immutable open, which needs no -shm. The
    // folder's name has characters that a file URI must escape.
    const QString copy = copyOfLiveLibrary(QDir(scratch.path()), "read only #1 ?%20");
    {
        SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile::remove(copy + "-wal");
    QFile::remove(copy + "-shm");
    ASSERT_EQ(QFileInfo(copy).dir().entryList(QDir::Files), QStringList{"chat.db"});
    if (!makeReadOnly(QFileInfo(copy).path()))
        GTEST_SKIP() << "folder permissions do not apply to this user";

    EXPECT_TRUE(DatabaseService(copy).testOpen());
    EXPECT_EQ(messageCount(copy), 2);
}

TEST_F(DatabaseServiceTest, NeverMissesRowsOfAWalInAReadOnlyFolder)
{
    // An immutable open would ignore the -wal and show an older library.
    const QString copy = copyOfLiveLibrary(QDir(scratch.path()), "readonly");
    if (!makeReadOnly(QFileInfo(copy).path()))
        GTEST_SKIP() << "folder permissions do not apply to this user";

    bool missedRows = false;
    try {
        missedRows = messageCount(copy) != 2;
    } catch (const SQLite::Exception &) {
    }
    EXPECT_FALSE(missedRows);
}

TEST_F(DatabaseServiceTest, DoesNotReadAroundAWritersLock)
{
    // A library in rollback-journal mode in the middle of a write: reading the file
    // as immutable would see half-written pages.
    const QString path = scratch.filePath("locked.db");
    SQLite::Database writer(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    writer.exec(
        "CREATE TABLE handle(id TEXT); CREATE TABLE message(text TEXT); INSERT INTO message VALUES('a')");
    writer.exec("BEGIN EXCLUSIVE; INSERT INTO message VALUES('uncommitted')");

    EXPECT_THROW(LibraryConnection::open(path), SQLite::Exception);
    EXPECT_FALSE(DatabaseService(path).testOpen());

    writer.exec("COMMIT");
    EXPECT_TRUE(DatabaseService(path).testOpen());
}

namespace {

// Every file of a folder with its bytes' digest and modification time.
QStringList folderState(const QString &folder)
{
    QStringList state;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        state.append(file.fileName() + " " + digestOf(file.filePath()).toHex() + " " +
                     QString::number(file.lastModified().toMSecsSinceEpoch()));
    return state;
}

} // namespace

// A -wal whose header does not check out holds nothing SQLite will read. With the -shm
// beside it a read-only reader used to retry for ten seconds and then report a locking
// protocol error; without it, the library opened with its newest rows silently missing.
TEST_F(DatabaseServiceTest, ADamagedWalIsRefusedAtOnceAndSaysSo)
{
    const QString damagedText = "The library's -wal file is damaged, so its newest messages cannot be read. "
                                "Copy the Messages folder again.";
    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
    } damages[] = {
        {"shorter than a header", [](QByteArray &wal) { wal.truncate(10); }},
        {"overwritten header", [](QByteArray &wal) { wal.replace(0, 32, QByteArray(32, '\x5a')); }},
        {"wrong version", [](QByteArray &wal) { wal[7] = char(wal[7] ^ 1); }},
        {"a salt changed, so the checksum fails", [](QByteArray &wal) { wal[17] = char(wal[17] ^ 1); }},
    };
    int folderNumber = 0;
    for (const auto &damage : damages) {
        for (const bool withShm : {true, false}) {
            SCOPED_TRACE(std::string(damage.name) + (withShm ? ", with -shm" : ", without -shm"));
            const QString live = scratch.filePath(QString("live%1.db").arg(folderNumber));
            const QString folder = scratch.filePath(QString("copy%1").arg(folderNumber++));
            QDir().mkpath(folder);
            const QString copy = folder + "/chat.db";
            {
                SQLite::Database writer(live.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                writer.exec(
                    "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE handle(id TEXT);"
                    "CREATE TABLE message(text TEXT); PRAGMA wal_checkpoint(TRUNCATE);"
                    "INSERT INTO message VALUES('only in the wal')");
                ASSERT_TRUE(QFile::copy(live, copy));
                if (withShm) {
                    ASSERT_TRUE(QFile::copy(live + "-shm", copy + "-shm"));
                }
                QFile wal(live + "-wal");
                ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
                QByteArray bytes = wal.readAll();
                damage.damage(bytes);
                writeFile(copy + "-wal", bytes);
            }
            const QStringList before = folderState(folder);
            EXPECT_EQ(DatabaseService(copy).openProblem(), damagedText);
            EXPECT_EQ(folderState(folder), before);
        }
    }
}

// A writer in rollback-journal mode stopped mid-transaction (or the folder was copied
// then): the journal must be rolled back before the file can be read, which a read-only
// open may not do. The library is read as it was before that transaction, and nothing
// in its folder changes.
TEST_F(DatabaseServiceTest, ALeftoverJournalIsRolledBackInAPrivateCopy)
{
    const QString folder = scratch.filePath("journal");
    QDir().mkpath(folder);
    const QString live = scratch.filePath("journal-live.db");
    const QString copy = folder + "/chat.db";
    {
        SQLite::Database writer(live.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A cache of one page makes the transaction spill changed pages into the file.
        writer.exec("PRAGMA cache_size=1; CREATE TABLE handle(id TEXT); CREATE TABLE message(text TEXT);"
                    "INSERT INTO message VALUES('committed'); BEGIN;");
        for (int i = 0; i < 2000; ++i)
            writer.exec("INSERT INTO message VALUES('" + std::string(200, 'u') + "')");
        ASSERT_TRUE(QFileInfo(live + "-journal").size() > 0);
        ASSERT_TRUE(QFile::copy(live, copy));
        ASSERT_TRUE(QFile::copy(live + "-journal", copy + "-journal"));
        writer.exec("ROLLBACK");
    }
    const QStringList before = folderState(folder);
    EXPECT_EQ(DatabaseService(copy).openProblem(), "");
    EXPECT_EQ(messageCount(copy), 1);
    EXPECT_EQ(messageCount(copy), 1) << "the private copy is read again";
    EXPECT_EQ(folderState(folder), before);
}
