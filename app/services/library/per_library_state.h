#pragma once

#include "services/library/fingerprint_reader.h"

#include <SQLiteCpp/Database.h>

#include <QHash>
#include <QMutex>
#include <QString>

#include <utility>

// A fact found in one pass over a library, kept for as long as the library's files are
// unchanged and shared by every connection to it. A database in memory has no files to
// tell its states apart: its fact is found each time.
template <typename Fact> class PerLibraryState {
public:
    template <typename Find> Fact of(SQLite::Database &db, Find find)
    {
        const QString path = QString::fromStdString(db.getFilename());
        if (path.isEmpty())
            return find(db);
        const LibraryFileStamp stamp = LibraryFileStamp::of(path);
        {
            const QMutexLocker lock(&guard_);
            if (const auto kept = known_.constFind(path); kept != known_.cend() && kept->first == stamp)
                return kept->second;
        }
        Fact fact = find(db);
        const QMutexLocker lock(&guard_);
        known_.insert(path, {stamp, fact});
        return fact;
    }

private:
    QMutex guard_;
    QHash<QString, std::pair<LibraryFileStamp, Fact>> known_;
};
