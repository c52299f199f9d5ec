#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <QString>

#include <optional>

// The address of a handle row, looked up once per handle.
class HandleAddresses {
public:
    explicit HandleAddresses(SQLite::Database &db);

    // Empty for 0 and for a handle the library does not have.
    QString of(qint64 handleRowId);

private:
    SQLite::Statement statement_;
    QHash<qint64, QString> known_;
};
