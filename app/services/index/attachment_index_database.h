#pragma once

// Private to the attachment index service: opening a prepared connection and
// running one operation on a worker.

#include "services/index/attachment_index_connections.h"
#include "services/index/attachment_index_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace AttachmentIndexDatabase {

// Creates the folder (when asked), opens (creating) the file read-write with a busy
// timeout, and checks and migrates the schema. Throws IndexStateError or SQLite::Exception.
std::unique_ptr<SQLite::Database> open(const QString &path, bool makeFolder);
// Refuses another application's or a newer schema's file, and migrates an older one.
// Throws IndexStateError or SQLite::Exception.
void checkAndMigrate(SQLite::Database &db);

// The most page cache one connection keeps.
constexpr int kCacheKiB = 16 * 1024;

void bindText(SQLite::Statement &statement, int index, const QString &text);
void bindOptional(SQLite::Statement &statement, int index, const std::optional<QString> &text);
void bindOptional(SQLite::Statement &statement, int index, const std::optional<qint64> &number);
void bindOptional(SQLite::Statement &statement, int index, const std::optional<double> &number);

QString textOf(const SQLite::Column &column); // "" for NULL
std::optional<QString> optionalTextOf(const SQLite::Column &column);
std::optional<qint64> optionalIntOf(const SQLite::Column &column);

} // namespace AttachmentIndexDatabase

namespace AttachmentIndexDatabase {

// Runs work with the connection, or with the whole lease when work keeps statements.
template <typename Work> decltype(auto) runWith(Work &work, AttachmentIndexConnections::Lease &lease)
{
    if constexpr (std::is_invocable_v<Work &, AttachmentIndexConnections::Lease &>)
        return work(lease);
    else
        return work(*lease.db);
}

} // namespace AttachmentIndexDatabase

// The connection is given back (or closed) before the future finishes, whether work
// returned or threw; an error reaches the future as it was thrown. A private file's
// connection is closed after each operation: nothing may keep its text once its folder
// has gone.
template <typename Work> auto AttachmentIndexService::withDatabase(Work work) const
{
    using Result = decltype(AttachmentIndexDatabase::runWith(std::declval<Work &>(),
                                                             std::declval<AttachmentIndexConnections::Lease &>()));
    return QtConcurrent::run([path = path(), makeFolder = privateFile_.isEmpty(),
                              work = std::move(work)](QPromise<Result> &promise) mutable {
        try {
            AttachmentIndexConnections::Lease lease = AttachmentIndexConnections::take(path, makeFolder);
            if constexpr (std::is_void_v<Result>)
                AttachmentIndexDatabase::runWith(work, lease);
            else
                promise.addResult(AttachmentIndexDatabase::runWith(work, lease));
            if (makeFolder)
                AttachmentIndexConnections::giveBack(path, std::move(lease));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
