/*
 * Lists, by chat, the message ids that join rows name although no message row has them. One pass
 * marks the row ids present, a second checks each join row against the marks, and of() keeps the
 * result per library state.
 */
#include "services/library/orphan_joins.h"

#include "services/library/message_marks.h"
#include "services/library/per_library_state.h"
#include "services/library/row_stepper.h"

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
    // Needs the finished marks: an id not yet marked would count as missing.
    while (joins.step()) {
        if (!(messages.of(joins.integer(1)) & kPresent))
            orphans[joins.integer(0)].append(joins.integer(1));
    }
    return orphans;
}

} // namespace

QHash<qint64, QList<qint64>> of(SQLite::Database &db)
{
    static PerLibraryState<QHash<qint64, QList<qint64>>> known;
    return known.of(db, find);
}

} // namespace OrphanJoins
