#include "services/backup/library_place.h"

#include <QDir>
#include <QFileInfo>

LibraryPlace LibraryPlace::of(const QString &path)
{
    const QFileInfo given(path);
    if (!given.isDir())
        return {given.absoluteFilePath(), {}};
    const QDir folder(given.absoluteFilePath());
    for (const char *place : {"chat.db", "Messages/chat.db", "Library/Messages/chat.db"}) {
        const QString database = folder.filePath(QString::fromLatin1(place));
        if (QFileInfo::exists(database))
            return {database, {}};
    }
    return {folder.filePath(QStringLiteral("chat.db")), BackupListing::inside(folder.path())};
}
