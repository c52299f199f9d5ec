#include "bench_targets.h"

#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

#include <QStringList>

#include <cstdlib>

namespace {

QList<qint64> ids(RawSqlite &db, const char *sql, const QString &key)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr);
    const QByteArray text = key.toUtf8();
    sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    QList<qint64> found;
    while (sqlite3_step(statement) == SQLITE_ROW)
        found.append(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return found;
}

// The one-to-one conversations with their sizes, counted once.
const QList<PagingTarget> &conversations()
{
    static const QList<PagingTarget> all = [] {
        const DatabaseService service(BenchLibrary::get().database);
        QList<PagingTarget> found;
        for (const Conversation &conversation : service.getConversations().result()) {
            if (conversation.handle.isGroup)
                continue;
            const ConversationRange range{.key = conversation.handle.id};
            found.append({.range = range,
                          .messages = service.countMessages(range).value_or(MessageTally{}).allMessages});
        }
        return found;
    }();
    return all;
}

PagingTarget completed(PagingTarget target)
{
    const BenchLibrary &library = BenchLibrary::get();
    RawSqlite db(library.database);
    target.handleIds = ids(db, "SELECT ROWID FROM handle WHERE id = ?", target.range.key);
    target.chatIds = ids(db, "SELECT ROWID FROM chat WHERE chat_identifier = ?", target.range.key);
    target.oldestRowId =
        DatabaseService(library.database)
            .getMessages(target.range, {.limit = 1, .offset = 0, .newestFirst = false}, nullptr)
            .result()
            .first()
            .rowid;
    return target;
}

} // namespace

const PagingTarget &PagingTarget::nearTwentyThousand()
{
    static const PagingTarget target = [] {
        PagingTarget best;
        for (const PagingTarget &candidate : conversations()) {
            if (best.range.key.isEmpty() ||
                std::llabs(candidate.messages - 20000) < std::llabs(best.messages - 20000))
                best = candidate;
        }
        return completed(best);
    }();
    return target;
}

const PagingTarget &PagingTarget::largest()
{
    static const PagingTarget target = [] {
        PagingTarget best;
        for (const PagingTarget &candidate : conversations()) {
            if (candidate.messages > best.messages)
                best = candidate;
        }
        return completed(best);
    }();
    return target;
}

QByteArray idList(const QList<qint64> &values)
{
    QByteArrayList parts;
    for (qint64 value : values)
        parts.append(QByteArray::number(value));
    return parts.join(',');
}
