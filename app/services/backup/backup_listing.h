#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The backups a folder holds: the folder itself when it is one, else each folder inside
// it that is (as a backup tool's folder holds one per device), newest first.
struct BackupEntry {
    QString folder;
    QString deviceName; // Info.plist's, else the folder's name
    QDateTime date;     // of the last backup; invalid when no file says
    bool encrypted = false;
};

namespace BackupListing {
QList<BackupEntry> inside(const QString &folder);
} // namespace BackupListing
