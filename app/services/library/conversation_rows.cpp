#include "services/library/conversation_rows.h"

#include "services/library/sql_values.h"

namespace {

QList<qint64> idsFor(SQLite::Database &db, const char *sql, const QString &key)
{
    SQLite::Statement statement(db, sql);
    statement.bind(1, key.toStdString());
    return LibrarySql::intColumn(statement);
}

} // namespace

QList<qint64> ConversationRows::handlesOf(SQLite::Database &db, const QString &key)
{
    return idsFor(db, "SELECT ROWID FROM handle WHERE id = ?", key);
}

QList<qint64> ConversationRows::chatsOf(SQLite::Database &db, const QString &key)
{
    return idsFor(db, "SELECT DISTINCT ROWID FROM chat WHERE chat_identifier = ?", key);
}

ConversationRows ConversationRows::of(SQLite::Database &db, const QString &key)
{
    return {handlesOf(db, key), chatsOf(db, key)};
}
