#pragma once

#include <SQLiteCpp/Database.h>

#include <QHash>

#include <vector>

// A few bits per message row id, for passes that meet every message. Held in a table
// over the library's row id range when the ids are dense (AUTOINCREMENT ids are, unless
// most rows were deleted), else in a hash. Row ids outside the library's range read 0.
class MessageMarks {
public:
    explicit MessageMarks(SQLite::Database &db);

    void mark(qint64 rowid, quint8 marks);
    quint8 of(qint64 rowid) const;

private:
    static constexpr qint64 kMaxDenseSpan = 64 * 1024 * 1024;

    quint8 *denseSlot(qint64 rowid);

    std::vector<quint8> dense_;
    qint64 first_ = 0;
    QHash<qint64, quint8> sparse_;
};
