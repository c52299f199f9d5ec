#pragma once

// Private to the attachment index service: opening a prepared connection and
// running one operation on a worker.

#include "services/index/attachment_index_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <type_traits>

namespace AttachmentIndexDatabase {

// Creates the folder (when asked), opens (creating) the file read-write with a busy
// timeout, and checks and migrates the schema. Throws IndexStateError or SQLite::Exception.
std::unique_ptr<SQLite::Database> open(const QString &path, bool makeFolder);

void bindText(SQLite::Statement &statement, int index, const QString &text);
void bindOptional(SQLite::Statement &statement, int index, const std::optional<QString> &text);
void bindOptional(SQLite::Statement &statement, int index, const std::optional<qint64> &number);
void bindOptional(SQLite::Statement &statement, int index, const std::optional<double> &number);

QString textOf(const SQLite::Column &column); // "" for NULL
std::optional<QString> optionalTextOf(const SQLite::Column &column);
std::optional<qint64> optionalIntOf(const SQLite::Column &column);

} // namespace AttachmentIndexDatabase

// The connection is closed before the future finishes, whether work returned or threw;
// an error reaches the future as it was thrown.
template <typename Work> auto AttachmentIndexService::withDatabase(Work work) const
{
    using Result = std::invoke_result_t<Work &, SQLite::Database &>;
    return QtConcurrent::run([path = path(), makeFolder = privateFile_.isEmpty(),
                              work = std::move(work)](QPromise<Result> &promise) mutable {
        try {
            const auto db = AttachmentIndexDatabase::open(path, makeFolder);
            if constexpr (std::is_void_v<Result>)
                work(*db);
            else
                promise.addResult(work(*db));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
