#include "library_connection.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace {

// Touching the schema makes SQLite actually read the file (and the WAL index).
void probe(SQLite::Database &db)
{
    db.exec("SELECT count(*) FROM sqlite_master");
}

std::unique_ptr<SQLite::Database> openWith(const std::string &name, int flags)
{
    auto db = std::make_unique<SQLite::Database>(name, flags);
    probe(*db);
    return db;
}

} // namespace

std::unique_ptr<SQLite::Database> LibraryConnection::open(const QString &path)
{
    const std::string plain = path.toStdString();
    try {
        return openWith(plain, SQLite::OPEN_READONLY);
    } catch (const SQLite::Exception &) {
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            throw;
        const std::string uri = QUrl::fromLocalFile(path).toEncoded().toStdString() + "?immutable=1";
        return openWith(uri, SQLite::OPEN_READONLY | SQLITE_OPEN_URI);
    }
}
