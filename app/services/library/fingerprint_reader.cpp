#include "services/library/fingerprint_reader.h"

#include "services/library/sql_values.h"
#include "services/library/library_connection.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// The database header's change counter sits at bytes 24–27; the WAL header (32 bytes)
// holds the checkpoint sequence and the salts that change whenever the log restarts.
LibraryFileStamp::File stampOf(const QString &path, qint64 headerBytes)
{
    LibraryFileStamp::File file;
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return file;
    file.exists = true;
    file.device = qint64(facts.st_dev);
    file.inode = qint64(facts.st_ino);
    file.size = qint64(facts.st_size);
    file.modifiedNs = qint64(facts.st_mtim.tv_sec) * 1000000000 + facts.st_mtim.tv_nsec;
    QFile content(path);
    if (content.open(QIODevice::ReadOnly))
        file.header = content.read(headerBytes);
    return file;
}

} // namespace

LibraryFingerprint FingerprintReader::query(SQLite::Database &db)
{
    // One pass over the message table for both maxima; the row id maxima are index seeks.
    SQLite::Statement statement(
        db, "SELECT (SELECT MAX(ROWID) FROM message), (SELECT MAX(ROWID) FROM attachment), "
            "(SELECT COUNT(*) FROM attachment), e.latest_edit, e.latest_unsend FROM "
            "(SELECT MAX(date_edited) AS latest_edit, MAX(date_retracted) AS latest_unsend "
            "FROM message) e");
    statement.executeStep();
    using LibrarySql::optionalInt;
    return {.attachments = statement.getColumn(2).getInt64(),
            .latestEdit = optionalInt(statement.getColumn(3)),
            .latestUnsend = optionalInt(statement.getColumn(4)),
            .newestAttachment = optionalInt(statement.getColumn(1)),
            .newestMessage = optionalInt(statement.getColumn(0))};
}

LibraryFileStamp LibraryFileStamp::of(const QString &dbPath)
{
    return {stampOf(dbPath, 28), stampOf(dbPath + QStringLiteral("-wal"), 32)};
}

LibraryFingerprint FingerprintReader::read()
{
    // Stamped before reading: a write during the read makes the next stamp differ.
    const LibraryFileStamp stamp = LibraryFileStamp::of(dbPath_);
    {
        QMutexLocker lock(&mutex_);
        if (last_ && last_->first == stamp)
            return last_->second;
    }
    const auto db = LibraryConnection::openLibrary(dbPath_);
    const LibraryFingerprint fingerprint = query(*db);
    QMutexLocker lock(&mutex_);
    last_.emplace(stamp, fingerprint);
    return fingerprint;
}
