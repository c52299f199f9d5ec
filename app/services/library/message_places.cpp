/*
 * Looks up a batch of messages and returns, keyed by row id, the conversation key, handle and date
 * of each. The ids are read in chunks, one grouped query per chunk, and the results gather in a
 * single hash. Left joins keep a message that has no handle or chat, with empty strings in their
 * place.
 */
#include "services/library/message_places.h"

#include "models/apple_timestamp.h"
#include "models/conversation_key.h"
#include "services/library/sql_values.h"

namespace MessagePlaces {

namespace {
constexpr qsizetype kChunk = 500;
} // namespace

QHash<qint64, MessagePlace> of(SQLite::Database &db, const QList<qint64> &rowIds)
{
    QHash<qint64, MessagePlace> places;
    // A list of 1200 ids runs as 500, 500 and 200, since mid() stops at the end; an empty list
    // runs no statement.
    for (qsizetype from = 0; from < rowIds.size(); from += kChunk) {
        const QList<qint64> chunk = rowIds.mid(from, kChunk);
        // With the single MIN() aggregate, the chat columns come from the lowest chat's row.
        SQLite::Statement statement(
            db, "SELECT m.ROWID, m.date, COALESCE(h.id, '') AS handle_id, "
                "COALESCE(c.chat_identifier, '') AS chat_identifier, MIN(cmj.chat_id) AS lowest_chat_id "
                "FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID "
                "LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID "
                "LEFT JOIN chat c ON c.ROWID = cmj.chat_id WHERE m.ROWID IN (" +
                    LibrarySql::placeholders(chunk.size()) + ") GROUP BY m.ROWID");
        LibrarySql::bindAll(statement, LibrarySql::idValues(chunk));
        while (statement.executeStep()) {
            const qint64 rowid = statement.getColumn(0).getInt64();
            const QString handle = LibrarySql::text(statement.getColumn(2));
            // An id repeated in a later chunk replaces its entry under the same key.
            places.insert(
                rowid,
                {.conversationId = ConversationKey::of(LibrarySql::text(statement.getColumn(3)), handle),
                 .handleId = handle,
                 .date = AppleTimestamp::optionalDate(LibrarySql::optionalInt(statement.getColumn(1))),
                 .rowid = rowid});
        }
    }
    return places;
}

} // namespace MessagePlaces
