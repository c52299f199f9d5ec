/*
 * Holds one process-wide table of index places, keyed by database path and guarded by a single
 * mutex. It lives in memory only, so a place has to be set before
 * AttachmentIndexService::forDatabase asks for it.
 */
#include "services/index/attachment_index_place.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex &placeLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, AttachmentIndexPlace> &places()
{
    static QHash<QString, AttachmentIndexPlace> byDatabase;
    return byDatabase;
}

} // namespace

void AttachmentIndexPlace::set(const QString &messagesDbPath, const std::optional<AttachmentIndexPlace> &place)
{
    const QMutexLocker locker(&placeLock());
    if (place)
        places().insert(messagesDbPath, *place);
    else
        places().remove(messagesDbPath);
}

std::optional<AttachmentIndexPlace> AttachmentIndexPlace::of(const QString &messagesDbPath)
{
    // Held until the return value is built, since found points into the shared table.
    const QMutexLocker locker(&placeLock());
    const auto found = places().constFind(messagesDbPath);
    return found == places().cend() ? std::nullopt : std::optional(*found);
}
