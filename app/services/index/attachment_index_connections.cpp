#include "services/index/attachment_index_connections.h"

#include "services/index/attachment_index_database.h"

#include <QFile>

#include <sys/stat.h>

#include <deque>
#include <mutex>
#include <optional>

namespace {

using AttachmentIndexConnections::FileId;
using AttachmentIndexConnections::Lease;

// Different queries make different statements (one per number of quoted phrases); a
// connection keeps a few.
constexpr size_t kMostStatements = 8;

// One searcher, one indexer and a sync may overlap; a few more files are kept than the
// one index in use so that closing is rare, yet the open descriptors stay few.
constexpr size_t kMostKept = 4;

// While a connection holds the file open its inode cannot be reused, so an equal id
// means the path still names the very file the connection reads.
std::optional<FileId> fileIdOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

struct Kept {
    QString path;
    Lease lease;
};

struct Pool {
    std::mutex mutex;
    std::deque<Kept> idle; // oldest first
};

Pool &pool()
{
    static Pool shared;
    return shared;
}

// Takes the connections to path out of the pool (all of them when all is set, else the
// newest one); they are closed by the caller, outside the lock.
std::deque<Kept> removeKept(const QString &path, bool all)
{
    std::deque<Kept> removed;
    Pool &kept = pool();
    const std::lock_guard lock(kept.mutex);
    for (auto it = kept.idle.end(); it != kept.idle.begin();) {
        --it;
        if (it->path != path)
            continue;
        removed.push_back(std::move(*it));
        it = kept.idle.erase(it);
        if (!all)
            break;
    }
    return removed;
}

} // namespace

namespace AttachmentIndexConnections {

SQLite::Statement &Lease::prepared(const std::string &sql)
{
    auto found = statements.find(sql);
    if (found == statements.end()) {
        if (statements.size() >= kMostStatements)
            statements.clear();
        found = statements.emplace(sql, std::make_unique<SQLite::Statement>(*db, sql)).first;
    }
    found->second->reset();
    found->second->clearBindings();
    return *found->second;
}

Lease take(const QString &path, bool makeFolder)
{
    std::deque<Kept> found = removeKept(path, false);
    if (!found.empty() && fileIdOf(path) == found.front().lease.file) {
        AttachmentIndexDatabase::checkAndMigrate(*found.front().lease.db);
        return std::move(found.front().lease);
    }
    found.clear();
    closeIdle(path); // the file has gone or was replaced
    Lease lease{AttachmentIndexDatabase::open(path, makeFolder), {}, {}};
    const std::optional<FileId> file = fileIdOf(path);
    if (file)
        lease.file = *file;
    return lease;
}

void giveBack(const QString &path, Lease lease)
{
    if (fileIdOf(path) != lease.file)
        return;
    for (const auto &[sql, statement] : lease.statements)
        statement->reset();
    std::deque<Kept> closing;
    Pool &kept = pool();
    const std::lock_guard lock(kept.mutex);
    kept.idle.push_back({path, std::move(lease)});
    while (kept.idle.size() > kMostKept) {
        closing.push_back(std::move(kept.idle.front()));
        kept.idle.pop_front();
    }
    // closing is destroyed after the lock is released (declared before it).
}

void closeIdle(const QString &path)
{
    removeKept(path, true);
}

} // namespace AttachmentIndexConnections
