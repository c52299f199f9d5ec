#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>
#include <variant>

// Small helpers for building and reading library statements. Every value goes in as a
// bound parameter; only the number of "?" placeholders is written into the SQL text.
namespace LibrarySql {

using Value = std::variant<qint64, double, QString>;
using Values = QList<Value>;

// "?,?,?" for n values.
std::string placeholders(qsizetype n);

// Binds the values to parameters 1…n.
void bindAll(SQLite::Statement &statement, const Values &values);

Values idValues(const QList<qint64> &ids);

std::optional<qint64> optionalInt(const SQLite::Column &column);
// The value as stored, to be bound again and compared as SQLite compares it (a real is
// not cut to an integer); absent for NULL. A blob reads as text.
std::optional<Value> storedValue(const SQLite::Column &column);
std::optional<QString> optionalText(const SQLite::Column &column);
// Empty text for NULL.
QString text(const SQLite::Column &column);
// Absent for NULL; a zero-length blob is an empty byte array.
std::optional<QByteArray> optionalBytes(const SQLite::Column &column);

// The integers of the statement's first column, in row order.
QList<qint64> intColumn(SQLite::Statement &statement);

} // namespace LibrarySql
