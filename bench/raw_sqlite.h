#pragma once

#include <QString>

#include <sqlite3.h>

#include <initializer_list>

// The floor of the benchmarks: the bare sqlite3 C API with a read-only connection of its
// own (no mutex: one thread uses it), stepping through the rows and touching every
// column, building nothing.
class RawSqlite {
public:
    explicit RawSqlite(const QString &path);
    ~RawSqlite();
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    sqlite3 *handle() const { return db_; }

    // Runs the statement with integer or text parameters; answers the number of rows.
    long long stepAll(const char *sql, std::initializer_list<long long> parameters = {});
    long long stepAll(const char *sql, const char *textParameter);

    // Registers lv_blob_contains(blob, needle) as plain C, the floor of the search's test.
    void registerBlobTest();

private:
    sqlite3 *db_ = nullptr;
};

// Steps one prepared statement to its end, touching every column; answers the rows.
long long stepRows(sqlite3_stmt *statement);
