#include "services/library/orphan_joins.h"

#include "services/library/fingerprint_reader.h"
#include "services/library/message_marks.h"
#include "services/library/row_stepper.h"

#include <QMutex>

#include <utility>

namespace OrphanJoins {

namespace {

QHash<qint64, QList<qint64>> find(SQLite::Database &db)
{
    constexpr quint8 kPresent = 1;
    MessageMarks messages(db);
    RowStepper ids(db, "SELECT ROWID FROM message");
    while (ids.step())
        messages.mark(ids.integer(0), kPresent);
    QHash<qint64, QList<qint64>> orphans;
    RowStepper joins(db, "SELECT chat_id, message_id FROM chat_message_join");
    while (joins.step()) {
        if (!(messages.of(joins.integer(1)) & kPresent))
            orphans[joins.integer(0)].append(joins.integer(1));
    }
    return orphans;
}

} // namespace

QHash<qint64, QList<qint64>> of(SQLite::Database &db)
{
    static QMutex guard;
    static QHash<QString, std::pair<LibraryFileStamp, QHash<qint64, QList<qint64>>>> known;
    const QString path = QString::fromStdString(db.getFilename());
    if (path.isEmpty()) // a database in memory has no files to tell its states apart
        return find(db);
    const LibraryFileStamp stamp = LibraryFileStamp::of(path);
    {
        const QMutexLocker lock(&guard);
        if (const auto kept = known.constFind(path); kept != known.cend() && kept->first == stamp)
            return kept->second;
    }
    QHash<qint64, QList<qint64>> orphans = find(db);
    const QMutexLocker lock(&guard);
    known.insert(path, {stamp, orphans});
    return orphans;
}

} // namespace OrphanJoins
