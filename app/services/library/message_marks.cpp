#include "services/library/message_marks.h"

#include <SQLiteCpp/Statement.h>

MessageMarks::MessageMarks(SQLite::Database &db)
{
    SQLite::Statement range(db, "SELECT (SELECT MIN(ROWID) FROM message), (SELECT MAX(ROWID) FROM message)");
    if (!range.executeStep() || range.getColumn(0).isNull())
        return;
    const qint64 first = range.getColumn(0).getInt64();
    const qint64 last = range.getColumn(1).getInt64();
    // Row ids may be anywhere in the 64-bit range: the span itself may not fit.
    qint64 span = 0;
    if (!__builtin_sub_overflow(last, first, &span) && span < kMaxDenseSpan) {
        first_ = first;
        dense_.assign(size_t(span + 1), 0);
    }
}

void MessageMarks::mark(qint64 rowid, quint8 marks)
{
    if (quint8 *slot = denseSlot(rowid))
        *slot |= marks;
    else if (dense_.empty())
        sparse_[rowid] |= marks;
}

quint8 MessageMarks::of(qint64 rowid) const
{
    if (dense_.empty())
        return sparse_.value(rowid);
    qint64 at = 0;
    if (__builtin_sub_overflow(rowid, first_, &at) || at < 0 || at >= qint64(dense_.size()))
        return 0;
    return dense_[size_t(at)];
}

quint8 *MessageMarks::denseSlot(qint64 rowid)
{
    qint64 at = 0;
    if (dense_.empty() || __builtin_sub_overflow(rowid, first_, &at) || at < 0 || at >= qint64(dense_.size()))
        return nullptr;
    return &dense_[size_t(at)];
}
