#include "services/library/attachment_supply.h"

#include <QHash>
#include <QMutex>

namespace {

QMutex &supplyLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, std::shared_ptr<const AttachmentSupply>> &supplies()
{
    static QHash<QString, std::shared_ptr<const AttachmentSupply>> byFolder;
    return byFolder;
}

} // namespace

void AttachmentSupply::install(const QString &messagesFolder, std::shared_ptr<const AttachmentSupply> supply)
{
    const QMutexLocker locker(&supplyLock());
    if (supply)
        supplies().insert(messagesFolder, std::move(supply));
    else
        supplies().remove(messagesFolder);
}

std::shared_ptr<const AttachmentSupply> AttachmentSupply::forFolder(const QString &messagesFolder)
{
    const QMutexLocker locker(&supplyLock());
    return supplies().value(messagesFolder);
}
