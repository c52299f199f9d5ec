#include "services/library/sql_values.h"

#include <sqlite3.h>

namespace LibrarySql {

std::string placeholders(qsizetype n)
{
    std::string text;
    text.reserve(size_t(n) * 2);
    for (qsizetype i = 0; i < n; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

void bindAll(SQLite::Statement &statement, const Values &values)
{
    int index = 1;
    for (const Value &value : values) {
        if (const auto *number = std::get_if<qint64>(&value))
            statement.bind(index++, static_cast<int64_t>(*number));
        else if (const auto *real = std::get_if<double>(&value))
            statement.bind(index++, *real);
        else
            statement.bind(index++, std::get<QString>(value).toStdString());
    }
}

Values idValues(const QList<qint64> &ids)
{
    Values values;
    values.reserve(ids.size());
    for (qint64 id : ids)
        values.append(id);
    return values;
}

std::optional<qint64> optionalInt(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

std::optional<Value> storedValue(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return Value(qint64(column.getInt64()));
    case SQLITE_FLOAT:
        return Value(column.getDouble());
    default:
        return Value(text(column));
    }
}

std::optional<QString> optionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    const char *data = column.getText();
    return QString::fromUtf8(data, column.getBytes());
}

QString text(const SQLite::Column &column)
{
    return optionalText(column).value_or(QString());
}

std::optional<QByteArray> optionalBytes(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    const auto *data = static_cast<const char *>(column.getBlob());
    return QByteArray(data, column.getBytes());
}

QList<qint64> intColumn(SQLite::Statement &statement)
{
    QList<qint64> values;
    while (statement.executeStep())
        values.append(statement.getColumn(0).getInt64());
    return values;
}

} // namespace LibrarySql
