#pragma once

#include <QString>

// The header of a -wal file. SQLite takes a -wal whose header does not check out for an
// empty one, so the rows in it would be silently missing; and a reader that may not
// rebuild the wal-index (the -shm is read-only here) retries such a file for about ten
// seconds before giving up. An empty -wal is a normal one with nothing in it.
namespace WalHeader {

// True when the file has bytes but no valid header: shorter than one, or with the wrong
// magic number, version, page size or checksum. A file that cannot be read is left to
// SQLite to report.
bool isDamaged(const QString &walPath);

} // namespace WalHeader
