/*
 * Wraps one prepared SQLite statement from compilation to release. A statement without parameters
 * can be stepped at once; one with parameters first goes through restart(), which can be repeated
 * to run it again with other values. The column readers look at the current row, so they are
 * meaningful only after step() has returned true.
 */
#include "services/library/row_stepper.h"

#include <sqlite3.h>

RowStepper::RowStepper(SQLite::Database &db, const char *sql) : db_(db)
{
    // On failure SQLite leaves the pointer null, so the throw leaks no statement although the
    // destructor will not run.
    const int status = sqlite3_prepare_v2(db.getHandle(), sql, -1, &statement_, nullptr);
    if (status != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), status);
}

RowStepper::~RowStepper()
{
    sqlite3_finalize(statement_);
}

void RowStepper::restart(qint64 parameter)
{
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(statement_);
    sqlite3_bind_int64(statement_, 1, parameter);
}

void RowStepper::restart(const LibrarySql::Values &values)
{
    sqlite3_reset(statement_);
    for (int i = 0; i < values.size(); ++i) {
        if (const auto *number = std::get_if<qint64>(&values.at(i))) {
            sqlite3_bind_int64(statement_, i + 1, *number);
        } else if (const auto *real = std::get_if<double>(&values.at(i))) {
            sqlite3_bind_double(statement_, i + 1, *real);
        } else {
            const QByteArray text = std::get<QString>(values.at(i)).toUtf8();
            // SQLite must take its own copy, since the array is gone before the next step.
            sqlite3_bind_text(statement_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

bool RowStepper::step()
{
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW)
        return true;
    if (status != SQLITE_DONE)
        throw SQLite::Exception(db_.getHandle(), status);
    return false;
}

qint64 RowStepper::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

bool RowStepper::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

bool RowStepper::isInteger(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_INTEGER;
}

std::optional<long double> RowStepper::number(int column) const
{
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return static_cast<long double>(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
        return static_cast<long double>(sqlite3_column_double(statement_, column));
    default:
        return std::nullopt;
    }
}

QString RowStepper::text(int column) const
{
    // The text is asked for before its size, because that call may convert the value to UTF-8 and
    // so change the byte count.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(statement_, column));
}
