#pragma once

#include <SQLiteCpp/Database.h>

namespace chatdb {

// The tables, defaults, indexes and trigger of a recent Messages library. Bulk writers
// create the tables first and the indexes after the rows, which is much faster.
void createChatDbTables(SQLite::Database &db);
void createChatDbIndexes(SQLite::Database &db);
void createChatDbSchema(SQLite::Database &db);

} // namespace chatdb
