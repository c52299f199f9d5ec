#pragma once

#include "services/library/unreadable_library.h"

#include <SQLiteCpp/Database.h>

// A database without the message and handle tables: nothing of it can be shown.
class NotAMessagesLibrary : public UnreadableLibrary {
public:
    NotAMessagesLibrary() : UnreadableLibrary("This is not a Messages library.") {}
};

// Older libraries lack columns and tables that newer ones have. Which exist is read
// once per connection, and the missing ones are made to read as NULL (a missing table
// as an empty one) through temporary views and tables of the same names, which SQLite
// finds before the library's own. Nothing is written to the library, and every query
// can name the newest schema.
namespace LibrarySchema {

// Throws NotAMessagesLibrary without the message or handle table, SQLite::Exception
// when the schema cannot be read.
void adapt(SQLite::Database &db);

} // namespace LibrarySchema
