#include "services/library/message_paging.h"

#include "services/library/conversation_rows.h"
#include "services/library/date_bounds.h"
#include "services/library/message_row_reader.h"
#include "services/library/message_selection.h"

#include <SQLiteCpp/Transaction.h>

#include <algorithm>

namespace MessagePaging {

namespace {

// Beyond this many rows, attachments are found in one pass.
constexpr qsizetype kManyRows = 1000;

// The ids of one page of the selection, in the order asked for.
QList<qint64> pageIds(SQLite::Database &db, const MessageSelection &selection,
                      const MessagePageRequest &window)
{
    SQLite::Statement statement(db, selection.sql + MessageSelection::orderBy(window.newestFirst) +
                                        " LIMIT ? OFFSET ?");
    LibrarySql::bindAll(statement, selection.values);
    const int next = int(selection.values.size()) + 1;
    statement.bind(next, static_cast<int64_t>(window.limit));
    statement.bind(next + 1, static_cast<int64_t>(window.offset));
    return LibrarySql::intColumn(statement);
}

MessageRowReader readerFor(SQLite::Database &db, const ConversationRange &range,
                           const MessageSelection &selection, const std::optional<QString> &messagesFolder)
{
    return MessageRowReader(db, messagesFolder,
                            selection.isGroup ? MessageRowReader::membersOf(db, *range.chatRowId)
                                              : QHash<qint64, QString>());
}

// The messages with row ids in [first, last] that have attachments, from one pass over
// the join's index.
QSet<qint64> messagesWithAttachments(SQLite::Database &db, qint64 first, qint64 last)
{
    SQLite::Statement statement(
        db, "SELECT DISTINCT message_id FROM message_attachment_join WHERE message_id BETWEEN ? AND ?");
    statement.bind(1, static_cast<int64_t>(first));
    statement.bind(2, static_cast<int64_t>(last));
    const QList<qint64> ids = LibrarySql::intColumn(statement);
    return QSet<qint64>(ids.begin(), ids.end());
}

// The conversation's messages that have attachments, whatever their dates.
QSet<qint64> membersWithAttachments(SQLite::Database &db, const MessageSelection &selection)
{
    SQLite::Statement statement(
        db, "SELECT DISTINCT message_id FROM message_attachment_join WHERE message_id IN (" +
                selection.members + ")");
    LibrarySql::bindAll(statement, selection.memberValues);
    const QList<qint64> ids = LibrarySql::intColumn(statement);
    return QSet<qint64>(ids.begin(), ids.end());
}

// The full rows of the ids, decoded, in the order given. The selection holds each
// message once (UNION, DISTINCT), so there are no repeats. Many rows find their
// attachments in one pass rather than one lookup each.
QList<Message> readRows(SQLite::Database &db, const ConversationRange &range,
                        const MessageSelection &selection, const QList<qint64> &ids,
                        const std::optional<QString> &messagesFolder)
{
    MessageRowReader reader = readerFor(db, range, selection, messagesFolder);
    if (ids.size() > kManyRows) {
        const auto [first, last] = std::minmax_element(ids.begin(), ids.end());
        reader.setMessagesWithAttachments(messagesWithAttachments(db, *first, *last));
    }
    QList<Message> messages;
    messages.reserve(ids.size());
    for (qint64 id : ids) {
        if (auto message = reader.read(id))
            messages.append(std::move(*message));
    }
    return messages;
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
    return readRows(db, range, *selection, ids, messagesFolder);
}

QList<Message> all(SQLite::Database &db, const ConversationRange &range, bool newestFirst,
                   const std::optional<QString> &messagesFolder)
{
    SQLite::Transaction snapshot(db);
    const auto selection = MessageSelection::of(db, range);
    if (!selection)
        return {};
    MessageRowReader reader = readerFor(db, range, *selection, messagesFolder);
    reader.setMessagesWithAttachments(membersWithAttachments(db, *selection));
    SQLite::Statement rows(db, selection->wholeRows(MessageRowReader::kColumns, newestFirst));
    LibrarySql::bindAll(rows, selection->wholeRowValues());
    QList<Message> messages;
    while (rows.executeStep())
        messages.append(reader.decode(rows));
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
