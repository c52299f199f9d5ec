#include "services/backup/backup_listing.h"

#include "services/backup/backup_library.h"
#include "services/backup/backup_plist.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

BackupEntry entryFor(const QString &folder)
{
    BackupEntry entry{.folder = folder,
                      .deviceName = QFileInfo(folder).fileName(),
                      .date = {},
                      .encrypted = BackupLibrary::isEncrypted(folder)};
    if (const auto info = BackupPlist::read(folder + QStringLiteral("/Info.plist"))) {
        entry.deviceName = info->text("Device Name").value_or(info->text("Display Name").value_or(entry.deviceName));
        entry.date = info->date("Last Backup Date").value_or(QDateTime());
    }
    if (!entry.date.isValid()) {
        if (const auto status = BackupPlist::read(folder + QStringLiteral("/Status.plist")))
            entry.date = status->date("Date").value_or(QDateTime());
    }
    return entry;
}

} // namespace

QList<BackupEntry> BackupListing::inside(const QString &folder)
{
    if (BackupLibrary::isBackup(folder))
        return {entryFor(QFileInfo(folder).absoluteFilePath())};
    QList<BackupEntry> entries;
    for (const QFileInfo &child : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (BackupLibrary::isBackup(child.absoluteFilePath()))
            entries.append(entryFor(child.absoluteFilePath()));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BackupEntry &a, const BackupEntry &b) { return a.date > b.date; });
    return entries;
}
