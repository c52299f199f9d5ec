#pragma once

#include <SQLiteCpp/Database.h>

#include <QtGlobal>

// chat_message_join.message_date is the message's date (a trigger keeps it so), which
// lets a chat's messages be ordered and dated from the join table's
// (chat_id, message_date, message_id) index alone. Older libraries left it 0 or NULL:
// those join rows are dated from their messages instead.
namespace JoinDates {

// The join rows (table alias cmj) without a usable message_date.
inline constexpr const char *kUndated = "(cmj.message_date IS NULL OR cmj.message_date <= 0)";

// Whether the chat has such rows: two seeks in its index range.
bool hasUndatedRows(SQLite::Database &db, qint64 chatId);

} // namespace JoinDates
