#include "services/library/join_dates.h"

#include <SQLiteCpp/Statement.h>

namespace JoinDates {

bool hasUndatedRows(SQLite::Database &db, qint64 chatId)
{
    // As two conditions: one with OR would walk the chat's whole range.
    SQLite::Statement statement(
        db, "SELECT EXISTS (SELECT 1 FROM chat_message_join WHERE chat_id = ?1 AND message_date IS NULL) "
            "OR EXISTS (SELECT 1 FROM chat_message_join WHERE chat_id = ?1 AND message_date <= 0)");
    statement.bind(1, static_cast<int64_t>(chatId));
    return statement.executeStep() && statement.getColumn(0).getInt() != 0;
}

} // namespace JoinDates
