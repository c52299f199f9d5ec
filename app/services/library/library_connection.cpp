#include "services/library/library_connection.h"

#include "app_folders.h"
#include "services/library/library_schema.h"
#include "services/library/unreadable_library.h"
#include "services/library/wal_header.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QUrl>

#include <sqlite3.h>

namespace {

// Touching the schema makes SQLite actually read the file (and the WAL index). SQLite
// takes an empty (or one-byte) file for an empty database; no library is empty.
void probe(SQLite::Database &db)
{
    db.exec("SELECT count(*) FROM sqlite_master");
    if (db.execAndGet("PRAGMA page_count").getInt64() == 0)
        throw SQLite::Exception("file is empty, not a database", SQLITE_NOTADB);
}

// A writer holding a rollback-journal lock is waited for briefly rather than refused.
constexpr int kBusyTimeoutMs = 1000;

std::unique_ptr<SQLite::Database> openUri(const QString &path, const char *parameters)
{
    const std::string uri = QUrl::fromLocalFile(path).toEncoded().toStdString() + parameters;
    // Each connection is used by one thread at a time: SQLite need not lock it around
    // every call, which costs more than reading a narrow row.
    auto db = std::make_unique<SQLite::Database>(
        uri, SQLite::OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, kBusyTimeoutMs);
    probe(*db);
    return db;
}

// What identifies one state of a file: its size and modification time.
QByteArray stampOf(const QFileInfo &file)
{
    return QByteArray::number(file.size()) + ':' +
           QByteArray::number(file.lastModified().toMSecsSinceEpoch());
}

bool copyInto(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A library read beside a file that a read-only open cannot use as it is (a -wal
// without its -shm, where SQLite would create the -shm; a -journal left by a writer that
// stopped, which SQLite must roll back) is read from a private copy of the pair kept in
// the cache folder, made again only when either file changes.
QString privateSnapshotOf(const QString &path, const QString &companionSuffix)
{
    static QMutex making;
    const QMutexLocker lock(&making);
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex());
    const auto cache = embedding::AppFolders::cacheDir();
    if (!cache)
        throw SQLite::Exception("no folder for a private copy of the library", SQLITE_CANTOPEN);
    const QDir folder(*cache + QStringLiteral("/library-snapshots/") + key);
    const QString copy = folder.filePath(QStringLiteral("chat.db"));
    const QString stampFile = folder.filePath(QStringLiteral("stamp"));
    const QByteArray stamp = stampOf(QFileInfo(path)) + ' ' + companionSuffix.toUtf8() +
                             stampOf(QFileInfo(path + companionSuffix));
    QFile stored(stampFile);
    if (stored.open(QIODevice::ReadOnly) && stored.readAll() == stamp && QFileInfo::exists(copy))
        return copy;
    stored.close();
    if (!folder.mkpath(QStringLiteral(".")))
        throw SQLite::Exception("cannot make a private copy of the library", SQLITE_CANTOPEN);
    QFile::remove(stampFile);
    for (const char *suffix : {"-shm", "-wal", "-journal"})
        QFile::remove(copy + QLatin1String(suffix));
    if (!copyInto(path, copy) || !copyInto(path + companionSuffix, copy + companionSuffix))
        throw SQLite::Exception("cannot make a private copy of the library", SQLITE_CANTOPEN);
    // The copy is ours to write: a journal is rolled back here, once.
    if (companionSuffix == QLatin1String("-journal")) {
        SQLite::Database rollingBack(QFile::encodeName(copy).toStdString(), SQLite::OPEN_READWRITE);
        probe(rollingBack);
    }
    QSaveFile written(stampFile);
    if (written.open(QIODevice::WriteOnly) && written.write(stamp) == stamp.size())
        written.commit();
    return copy;
}

// Bytes 18 and 19 of the header are 2 in a WAL-mode database.
bool isWalMode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.at(18) == 2 && header.at(19) == 2;
}

} // namespace

std::unique_ptr<SQLite::Database> LibraryConnection::open(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw SQLite::Exception("no such file", SQLITE_CANTOPEN);
    // Nothing beside the library is ever created or changed. A rollback-journal file is
    // read with its locks honoured (a reader creates nothing); a WAL file without its
    // -wal has nothing newer than itself, and a plain open would create the -wal.
    if (!QFileInfo::exists(path + QStringLiteral("-wal"))) {
        if (isWalMode(path))
            return openUri(path, "?immutable=1");
        try {
            return openUri(path, "?mode=ro");
        } catch (const SQLite::Exception &error) {
            // A journal that no writer holds: the state before its transaction is what
            // the library holds, and rolling it back is a write.
            if (error.getExtendedErrorCode() != SQLITE_READONLY_ROLLBACK)
                throw;
            return openUri(privateSnapshotOf(path, QStringLiteral("-journal")), "?mode=ro");
        }
    }
    if (WalHeader::isDamaged(path + QStringLiteral("-wal")))
        throw UnreadableLibrary("The library's -wal file is damaged, so its newest messages cannot be read. "
                                "Copy the Messages folder again.");
    // With its -shm the wal-index is mapped read-only; SQLite rebuilds it in private
    // memory when it is stale.
    if (QFileInfo(path + QStringLiteral("-shm")).isFile())
        return openUri(path, "?mode=ro&readonly_shm=1");
    return openUri(privateSnapshotOf(path, QStringLiteral("-wal")), "?mode=ro");
}

std::unique_ptr<SQLite::Database> LibraryConnection::openLibrary(const QString &path)
{
    auto db = open(path);
    LibrarySchema::adapt(*db);
    return db;
}
