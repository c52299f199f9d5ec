#pragma once

// Private to the attachment index service: connections kept open between operations,
// so that each one does not pay for opening the file, reading its schema and filling
// a cold page cache again.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

namespace AttachmentIndexConnections {

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

struct Lease {
    std::unique_ptr<SQLite::Database> db;
    FileId file; // the file the connection has open
    // Statements prepared on db and kept with it (declared after it: they are finalized
    // before it closes). A search would otherwise prepare its full-text statement, and
    // allocate its sort, again every time.
    std::map<std::string, std::unique_ptr<SQLite::Statement>> statements;

    // The statement for sql, prepared on the first use of this connection; ready to
    // bind and step (reset, no values bound).
    SQLite::Statement &prepared(const std::string &sql);
};

// An idle connection to the file at path when one is kept and the path still names the
// file it has open, its header checked again; otherwise one newly opened as
// AttachmentIndexDatabase::open does. Throws as that does.
Lease take(const QString &path, bool makeFolder);

// Keeps the connection for the next operation on path, unless the path no longer names
// its file (the index was deleted meanwhile) or enough are kept already. Its kept
// statements are reset, so that none holds a read lock while it waits.
void giveBack(const QString &path, Lease lease);

// Closes the idle connections to path, before the file is removed.
void closeIdle(const QString &path);

} // namespace AttachmentIndexConnections
