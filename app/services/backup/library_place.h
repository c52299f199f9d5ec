#pragma once

#include "services/backup/backup_listing.h"

#include <QList>
#include <QString>

// What a path given for the library names, by one rule for the command line's --db, the
// window's first argument and the folder chosen on the permission screen: a database
// file itself; a folder holding chat.db directly, in Messages/ or in Library/Messages/
// (a copied home folder); or, failing those, the phone backups the folder is or holds.
struct LibraryPlace {
    // The absolute path of the database to open. For a folder without a chat.db in
    // any of those places, the chat.db it would directly hold, which then is reported
    // missing.
    QString database;
    // When the folder holds no chat.db: the backup it is, or the backups inside it,
    // newest first. Empty otherwise.
    QList<BackupEntry> backups;

    static LibraryPlace of(const QString &path);
};
