#pragma once

#include "services/library/sql_values.h"

#include <SQLiteCpp/Database.h>

#include <QString>
#include <QtGlobal>

#include <optional>

struct sqlite3_stmt;

// A statement stepped through very many rows and read through the C API: a
// SQLite::Column copies a shared pointer for every value read, which is most of the
// time of a pass over a million rows. Failures throw SQLite::Exception.
class RowStepper {
public:
    RowStepper(SQLite::Database &db, const char *sql);
    ~RowStepper();
    RowStepper(const RowStepper &) = delete;
    RowStepper &operator=(const RowStepper &) = delete;

    // Starts over with the integer bound to the first parameter.
    void restart(qint64 parameter);
    // Starts over with the values bound to parameters 1…n.
    void restart(const LibrarySql::Values &values);
    // False at the end.
    bool step();

    qint64 integer(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    // An integer or a real; anything else reads as absent.
    std::optional<long double> number(int column) const;

private:
    SQLite::Database &db_;
    sqlite3_stmt *statement_ = nullptr;
};
