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

} // namespace

QByteArray idList(const QList<qint64> &values)
{
    QByteArrayList parts;
    for (qint64 value : values)
        parts.append(QByteArray::number(value));
    return parts.join(',');
}

const PagingTarget &PagingTarget::get()
{
    static const PagingTarget target = [] {
        const BenchLibrary &library = BenchLibrary::get();
        const DatabaseService service(library.database);
        PagingTarget best;
        for (const Conversation &conversation : service.getConversations().result()) {
            if (conversation.handle.isGroup)
                continue;
            const ConversationRange range{.key = conversation.handle.id};
            const qint64 count = service.countMessages(range).value_or(MessageTally{}).allMessages;
            if (best.range.key.isEmpty() || std::llabs(count - 20000) < std::llabs(best.messages - 20000))
                best = {.range = range, .messages = count};
        }
        RawSqlite db(library.database);
        best.handleIds = ids(db, "SELECT ROWID FROM handle WHERE id = ?", best.range.key);
        best.chatIds = ids(db, "SELECT ROWID FROM chat WHERE chat_identifier = ?", best.range.key);
        best.oldestRowId =
            service.getMessages(best.range, {.limit = 1, .offset = 0, .newestFirst = false}, nullptr)
                .result()
                .first()
                .rowid;
        return best;
    }();
    return target;
}
