#include "raw_sqlite.h"

#include <cstring>
#include <stdexcept>

namespace {

void blobContains(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto *blob = static_cast<const unsigned char *>(sqlite3_value_blob(arguments[0]));
    const int blobSize = sqlite3_value_bytes(arguments[0]);
    const auto *needle = static_cast<const unsigned char *>(sqlite3_value_blob(arguments[1]));
    const int needleSize = sqlite3_value_bytes(arguments[1]);
    for (int at = 0; at + needleSize <= blobSize; ++at) {
        int i = 0;
        while (i < needleSize) {
            unsigned char c = blob[at + i];
            if (c >= 'A' && c <= 'Z')
                c += 0x20;
            if (c != needle[i])
                break;
            ++i;
        }
        if (i == needleSize) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

} // namespace

RawSqlite::RawSqlite(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
}

RawSqlite::~RawSqlite()
{
    sqlite3_close_v2(db_);
}

long long stepRows(sqlite3_stmt *statement)
{
    long long rows = 0;
    volatile long long sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            sqlite3_column_blob(statement, column);
            sink = sink + sqlite3_column_bytes(statement, column);
        }
    }
    return rows;
}

long long RawSqlite::stepAll(const char *sql, std::initializer_list<long long> parameters)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    int index = 1;
    for (long long parameter : parameters)
        sqlite3_bind_int64(statement, index++, parameter);
    const long long rows = stepRows(statement);
    sqlite3_finalize(statement);
    return rows;
}

long long RawSqlite::stepAll(const char *sql, const char *textParameter)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_bind_text(statement, 1, textParameter, -1, SQLITE_STATIC);
    const long long rows = stepRows(statement);
    sqlite3_finalize(statement);
    return rows;
}

void RawSqlite::registerBlobTest()
{
    sqlite3_create_function_v2(db_, "lv_blob_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               blobContains, nullptr, nullptr, nullptr);
}
