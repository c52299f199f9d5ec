#pragma once

#include "models/library_fingerprint.h"

#include <SQLiteCpp/Database.h>

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

// What the library's files look like on disk (the database and its -wal file): identity,
// size, modification time and the header bytes that every commit changes. Equal stamps
// mean nothing was written in between.
struct LibraryFileStamp {
    struct File {
        bool exists = false;
        qint64 device = 0;
        qint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        QByteArray header{};

        friend bool operator==(const File &, const File &) = default;
    };
    File database{};
    File wal{};

    static LibraryFileStamp of(const QString &dbPath);

    friend bool operator==(const LibraryFileStamp &, const LibraryFileStamp &) = default;
};

// Reads the library fingerprint, and reads it again only when the files changed. Shared
// by every worker of one database; thread-safe.
class FingerprintReader {
public:
    explicit FingerprintReader(QString dbPath) : dbPath_(std::move(dbPath)) {}

    // Throws on database errors.
    LibraryFingerprint read();

    // The fingerprint as the library holds it now, in one pass over the message table.
    static LibraryFingerprint query(SQLite::Database &db);

private:
    QString dbPath_;
    QMutex mutex_;
    std::optional<std::pair<LibraryFileStamp, LibraryFingerprint>> last_;
};
