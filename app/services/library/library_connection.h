#pragma once

#include <SQLiteCpp/Database.h>

#include <QString>

#include <memory>

// Opens a Messages library or address book strictly read-only. A live library is in
// WAL mode, so the newest rows may sit in the -wal file: the plain read-only open
// sees them. Only when that open fails because the -shm file cannot be created (a
// read-only folder) and no -wal file exists is the file opened as immutable, which
// would otherwise miss those rows. An empty file is refused. Throws SQLite::Exception.
class LibraryConnection {
public:
    static std::unique_ptr<SQLite::Database> open(const QString &path);
};
