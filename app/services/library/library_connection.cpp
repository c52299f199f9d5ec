#include "services/library/library_connection.h"

#include <QFileInfo>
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

std::unique_ptr<SQLite::Database> openWith(const std::string &name, int flags)
{
    auto db = std::make_unique<SQLite::Database>(name, flags, kBusyTimeoutMs);
    probe(*db);
    return db;
}

// How a read-only open fails when the -wal or -shm file cannot be made beside the
// database, as in a read-only folder. Other failures, such as a writer's lock, must
// not be read around with an immutable open.
bool cannotCreateSideFiles(const SQLite::Exception &error)
{
    const int primary = error.getErrorCode() & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
}

} // namespace

std::unique_ptr<SQLite::Database> LibraryConnection::open(const QString &path)
{
    const std::string plain = path.toStdString();
    try {
        return openWith(plain, SQLite::OPEN_READONLY);
    } catch (const SQLite::Exception &error) {
        if (!cannotCreateSideFiles(error) || QFileInfo::exists(path + QStringLiteral("-wal")))
            throw;
        const std::string uri = QUrl::fromLocalFile(path).toEncoded().toStdString() + "?immutable=1";
        return openWith(uri, SQLite::OPEN_READONLY | SQLITE_OPEN_URI);
    }
}
