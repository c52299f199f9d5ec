#include "services/index/attachment_index_database.h"

#include "services/index/index_state_error.h"

#include <SQLiteCpp/Transaction.h>

#include <QDir>

#include <map>
#include <vector>

namespace {

using Statements = std::vector<const char *>;

// From each schema version to the statements that take the file to the next one.
const std::map<int, Statements> &migrations()
{
    static const std::map<int, Statements> steps = {
        {0,
         {"CREATE TABLE indexed_attachment ("
          " attachment_rowid INTEGER PRIMARY KEY,"
          " message_rowid INTEGER NOT NULL,"
          " path TEXT NOT NULL,"
          " mime_type TEXT,"
          " byte_size INTEGER,"
          " file_mtime INTEGER,"
          " extracted_text TEXT,"
          " extraction_source TEXT,"
          " extraction_conf REAL,"
          " state TEXT NOT NULL,"
          " indexed_at INTEGER)",
          "CREATE VIRTUAL TABLE attachment_text USING fts5(body)"}},
        {1, {"CREATE TABLE index_fact (name TEXT PRIMARY KEY, value TEXT NOT NULL)"}},
        {2, {"ALTER TABLE indexed_attachment ADD COLUMN content_hash TEXT"}},
    };
    return steps;
}

int userVersion(SQLite::Database &db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

// Each step is its own immediate transaction, so a failed step leaves the earlier
// ones committed and is retried by the next connection. The version is read again
// inside the transaction: another connection may have migrated the file meanwhile.
void migrate(SQLite::Database &db, int version)
{
    while (version < AttachmentIndexService::kSchemaVersion) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        version = userVersion(db);
        if (version >= AttachmentIndexService::kSchemaVersion)
            break;
        const auto step = migrations().find(version);
        if (step == migrations().end())
            throw IndexStateError(QStringLiteral("No migration from schema %1").arg(version));
        for (const char *statement : step->second)
            db.exec(statement);
        db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        transaction.commit();
        ++version;
    }
}

} // namespace

namespace AttachmentIndexDatabase {

void checkAndMigrate(SQLite::Database &db)
{
    // One read of the header: this runs before every operation on a kept connection.
    SQLite::Statement header(db, "SELECT a.application_id, v.user_version"
                                 " FROM pragma_application_id() a, pragma_user_version() v");
    header.executeStep();
    const qint64 applicationId = header.getColumn(0).getInt64();
    const int version = header.getColumn(1).getInt();
    header.reset();
    if (applicationId == 0)
        db.exec("PRAGMA application_id = " + std::to_string(AttachmentIndexService::kApplicationId));
    else if (applicationId != AttachmentIndexService::kApplicationId)
        throw IndexStateError(QStringLiteral("Not this application's index: application_id %1").arg(applicationId));
    if (version > AttachmentIndexService::kSchemaVersion)
        throw IndexStateError(
            QStringLiteral("Index written by a newer version of Larkvault (schema %1, this build understands %2)")
                .arg(version)
                .arg(AttachmentIndexService::kSchemaVersion));
    migrate(db, version);
}

std::unique_ptr<SQLite::Database> open(const QString &path, bool makeFolder)
{
    // SQLite would take an empty name for a private temporary file and forget it all.
    if (path.isEmpty())
        throw IndexStateError(QStringLiteral("No data folder for the index"));
    if (makeFolder)
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                 AttachmentIndexService::kBusyTimeoutMs);
    checkAndMigrate(*db);
    // A connection is kept between operations: a search joins rows spread over the whole
    // table, which the default 2 MB cache would read from the file again every time.
    db->exec("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
    return db;
}

void bindText(SQLite::Statement &statement, int index, const QString &text)
{
    statement.bind(index, text.toStdString());
}

void bindOptional(SQLite::Statement &statement, int index, const std::optional<QString> &text)
{
    if (text)
        bindText(statement, index, *text);
    else
        statement.bind(index);
}

void bindOptional(SQLite::Statement &statement, int index, const std::optional<qint64> &number)
{
    if (number)
        statement.bind(index, static_cast<int64_t>(*number));
    else
        statement.bind(index);
}

void bindOptional(SQLite::Statement &statement, int index, const std::optional<double> &number)
{
    if (number)
        statement.bind(index, *number);
    else
        statement.bind(index);
}

QString textOf(const SQLite::Column &column)
{
    return QString::fromUtf8(column.getText());
}

std::optional<QString> optionalTextOf(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return textOf(column);
}

std::optional<qint64> optionalIntOf(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

} // namespace AttachmentIndexDatabase
