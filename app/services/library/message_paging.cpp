#include "services/library/message_paging.h"

#include "services/library/conversation_rows.h"
#include "services/library/date_bounds.h"
#include "services/library/message_row_reader.h"
#include "services/library/message_selection.h"

#include <SQLiteCpp/Transaction.h>

#include <QSet>

#include <algorithm>

namespace MessagePaging {

namespace {

QList<qint64> pageIds(SQLite::Database &db, const MessageSelection &selection,
                      const MessagePageRequest &request)
{
    SQLite::Statement statement(db, selection.sql + MessageSelection::orderBy(request.newestFirst) +
                                        " LIMIT ? OFFSET ?");
    LibrarySql::Values values = selection.values;
    values << qint64(request.limit) << qint64(request.offset);
    LibrarySql::bindAll(statement, values);
    return LibrarySql::intColumn(statement);
}

} // namespace

QList<Message> page(SQLite::Database &db, const ConversationRange &range, const MessagePageRequest &request,
                    const std::optional<QString> &messagesFolder)
{
    SQLite::Transaction snapshot(db); // every statement of the page reads the same state
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return {};
    QList<qint64> ids = pageIds(db, *selection, request);
    if (request.newestFirst)
        std::reverse(ids.begin(), ids.end());
    MessageRowReader reader(db, messagesFolder,
                            selection->isGroup ? MessageRowReader::membersOf(db, *range.chatRowId)
                                               : QHash<qint64, QString>());
    QList<Message> messages;
    messages.reserve(ids.size());
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (auto message = reader.read(id))
            messages.append(std::move(*message));
    }
    return messages;
}

std::optional<qint64> positionOf(SQLite::Database &db, const ConversationRange &range, qint64 messageRowId,
                                 bool newestFirst)
{
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return std::nullopt;
    SQLite::Statement statement(db, selection->sql + MessageSelection::orderBy(newestFirst));
    LibrarySql::bindAll(statement, selection->values);
    for (qint64 position = 0; statement.executeStep(); ++position) {
        if (statement.getColumn(0).getInt64() == messageRowId)
            return position;
    }
    return std::nullopt;
}

MessageTally tally(SQLite::Database &db, const ConversationRange &range)
{
    const DateBounds bounds = DateBounds::of(range.start, range.end);
    const std::string chatPart = "SELECT DISTINCT m.ROWID FROM message m "
                                 "JOIN chat_message_join cmj ON cmj.message_id = m.ROWID WHERE cmj.chat_id ";
    std::string inner;
    LibrarySql::Values values;
    if (range.isGroup && range.chatRowId) {
        inner = chatPart + "= ?" + bounds.condition();
        values.append(*range.chatRowId);
        bounds.appendTo(values);
    } else {
        const ConversationRows rows = ConversationRows::of(db, range.key);
        if (rows.handleIds.isEmpty() && rows.chatIds.isEmpty())
            return {};
        if (!rows.handleIds.isEmpty()) {
            inner = "SELECT DISTINCT m.ROWID FROM message m WHERE m.handle_id IN (" +
                    LibrarySql::placeholders(rows.handleIds.size()) + ")" + bounds.condition();
            values += LibrarySql::idValues(rows.handleIds);
            bounds.appendTo(values);
        }
        if (!rows.chatIds.isEmpty()) {
            inner += (inner.empty() ? "" : " UNION ") + chatPart + "IN (" +
                     LibrarySql::placeholders(rows.chatIds.size()) + ")" + bounds.condition();
            values += LibrarySql::idValues(rows.chatIds);
            bounds.appendTo(values);
        }
    }
    SQLite::Statement statement(
        db, "SELECT COUNT(*) AS n, SUM(EXISTS (SELECT 1 FROM message_attachment_join maj "
            "JOIN attachment a ON a.ROWID = maj.attachment_id WHERE maj.message_id = sel.ROWID "
            "AND COALESCE(a.mime_type, '') LIKE 'image/%')) AS img FROM (" +
                inner + ") sel");
    LibrarySql::bindAll(statement, values);
    if (!statement.executeStep())
        return {};
    return {LibrarySql::optionalInt(statement.getColumn(1)).value_or(0),
            LibrarySql::optionalInt(statement.getColumn(0)).value_or(0)};
}

} // namespace MessagePaging
