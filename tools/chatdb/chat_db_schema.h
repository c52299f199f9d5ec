#pragma once

#include <SQLiteCpp/Database.h>

namespace chatdb {

// The tables, defaults, indexes and trigger of a recent Messages library. Bulk writers
// create the tables first and the indexes after the rows, which is much faster.
void createChatDbTables(SQLite::Database &db);
void createChatDbIndexes(SQLite::Database &db);
void createChatDbSchema(SQLite::Database &db);

// Turns the message table into an older library's: without associated_message_emoji,
// thread_originator_guid / _part, date_edited, date_retracted, message_summary_info and
// expressive_send_style_id.
void dropNewerColumns(SQLite::Database &db);

} // namespace chatdb
