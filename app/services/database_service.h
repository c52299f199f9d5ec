#pragma once

#include <QString>

// Read-only access to one Messages library database.
class DatabaseService {
public:
    explicit DatabaseService(QString dbPath) : dbPath_(std::move(dbPath)) {}

    const QString &dbPath() const { return dbPath_; }

    // HOME + "/Library/Messages/chat.db".
    static QString defaultDbPath();

    // Whether the file exists and opens read-only as an SQLite database. Never throws;
    // runs on the calling thread and closes the connection at once.
    bool testOpen() const;

private:
    QString dbPath_;
};
