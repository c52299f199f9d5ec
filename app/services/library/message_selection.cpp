#include "services/library/message_selection.h"

#include "services/library/conversation_rows.h"

namespace {

// The messages of chats, after "SELECT" or "SELECT DISTINCT".
constexpr const char *kChatRows = " m.ROWID AS rid, m.date AS d FROM message m "
                                  "JOIN chat_message_join cmj ON cmj.message_id = m.ROWID ";

} // namespace

std::optional<MessageSelection> MessageSelection::of(SQLite::Database &db, const ConversationRange &range)
{
    MessageSelection selection;
    selection.bounds = DateBounds::of(range.start, range.end);
    const DateBounds &bounds = selection.bounds;
    if (range.isGroup && range.chatRowId) {
        selection.isGroup = true;
        selection.sql =
            std::string("SELECT DISTINCT") + kChatRows + "WHERE cmj.chat_id = ?" + bounds.condition();
        selection.values.append(*range.chatRowId);
        bounds.appendTo(selection.values);
        selection.members = "SELECT message_id FROM chat_message_join WHERE chat_id = ?";
        selection.memberValues.append(*range.chatRowId);
        return selection;
    }
    const ConversationRows rows = ConversationRows::of(db, range.key);
    if (rows.handleIds.isEmpty())
        return std::nullopt;
    // Every message of the person's handles, also those sent inside group chats.
    selection.sql = "SELECT m.ROWID AS rid, m.date AS d FROM message m WHERE m.handle_id IN (" +
                    LibrarySql::placeholders(rows.handleIds.size()) + ")" + bounds.condition();
    selection.values = LibrarySql::idValues(rows.handleIds);
    bounds.appendTo(selection.values);
    selection.members = "SELECT ROWID FROM message WHERE handle_id IN (" +
                        LibrarySql::placeholders(rows.handleIds.size()) + ")";
    selection.memberValues = LibrarySql::idValues(rows.handleIds);
    if (!rows.chatIds.isEmpty()) {
        // UNION removes the messages both branches find.
        selection.sql += std::string(" UNION SELECT") + kChatRows + "WHERE cmj.chat_id IN (" +
                         LibrarySql::placeholders(rows.chatIds.size()) + ")" + bounds.condition();
        selection.values += LibrarySql::idValues(rows.chatIds);
        bounds.appendTo(selection.values);
        // An IN list holds each row id once, whichever branches found it.
        selection.members += " UNION ALL SELECT message_id FROM chat_message_join WHERE chat_id IN (" +
                             LibrarySql::placeholders(rows.chatIds.size()) + ")";
        selection.memberValues += LibrarySql::idValues(rows.chatIds);
    }
    return selection;
}

const char *MessageSelection::orderBy(bool newestFirst)
{
    return newestFirst ? " ORDER BY d DESC, rid DESC" : " ORDER BY d ASC, rid ASC";
}

std::string MessageSelection::wholeRows(const char *columns, bool newestFirst) const
{
    // The rows are taken in row id order and sorted once, never looked up one by one.
    return std::string("SELECT ") + columns + " FROM message m WHERE m.ROWID IN (" + members + ")" +
           bounds.condition() +
           (newestFirst ? " ORDER BY m.date DESC, m.ROWID DESC" : " ORDER BY m.date ASC, m.ROWID ASC");
}

LibrarySql::Values MessageSelection::wholeRowValues() const
{
    LibrarySql::Values values = memberValues;
    bounds.appendTo(values);
    return values;
}
