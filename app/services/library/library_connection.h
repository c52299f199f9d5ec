#pragma once

#include <SQLiteCpp/Database.h>

#include <QString>

#include <memory>

// Opens a Messages library or address book strictly read-only, without creating or
// changing any file beside it (no -wal, no -shm, not even the wal-index). The newest
// rows of a WAL library may sit in its -wal file and are still read: through the
// existing -shm mapped read-only, or from a private copy when the -shm is missing. A
// -journal left by a writer that stopped is rolled back in a private copy. An empty
// file is refused. A connection is for one thread at a time. Throws SQLite::Exception,
// and UnreadableLibrary for a damaged -wal.
class LibraryConnection {
public:
    static std::unique_ptr<SQLite::Database> open(const QString &path);
    // A Messages library, its older schemas read as the newest (LibrarySchema); also
    // throws NotAMessagesLibrary.
    static std::unique_ptr<SQLite::Database> openLibrary(const QString &path);
};
