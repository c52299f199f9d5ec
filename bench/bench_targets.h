#pragma once

#include "services/library/library_requests.h"

#include <QList>
#include <QString>

// What the paging benchmarks read: a one-to-one conversation of the benchmark library
// (the one whose size is closest to 20,000 messages, or the largest), with the rows
// behind it.
struct PagingTarget {
    ConversationRange range{};
    qint64 messages = 0;
    QList<qint64> handleIds{};
    QList<qint64> chatIds{};
    qint64 oldestRowId = 0; // the far end of the newest-first order

    static const PagingTarget &nearTwentyThousand();
    static const PagingTarget &largest();
};

// "1,2,3": ids for the floors' SQL text.
QByteArray idList(const QList<qint64> &ids);
