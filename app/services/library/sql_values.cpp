#include "services/library/sql_values.h"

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
