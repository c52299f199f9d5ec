#include "services/library/message_selection.h"

#include "services/library/conversation_rows.h"
#include "services/library/date_bounds.h"

namespace {

// The messages of chats, after "SELECT" or "SELECT DISTINCT".
constexpr const char *kChatRows = " m.ROWID AS rid, m.date AS d FROM message m "
                                  "JOIN chat_message_join cmj ON cmj.message_id = m.ROWID ";

} // namespace

std::optional<MessageSelection> MessageSelection::of(SQLite::Database &db, const ConversationRange &range)
{
    const DateBounds bounds = DateBounds::of(range.start, range.end);
    MessageSelection selection;
    if (range.isGroup && range.chatRowId) {
        selection.isGroup = true;
        selection.sql =
            std::string("SELECT DISTINCT") + kChatRows + "WHERE cmj.chat_id = ?" + bounds.condition();
        selection.values.append(*range.chatRowId);
        bounds.appendTo(selection.values);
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
    if (!rows.chatIds.isEmpty()) {
        // UNION removes the messages both branches find.
        selection.sql += std::string(" UNION SELECT") + kChatRows + "WHERE cmj.chat_id IN (" +
                         LibrarySql::placeholders(rows.chatIds.size()) + ")" + bounds.condition();
        selection.values += LibrarySql::idValues(rows.chatIds);
        bounds.appendTo(selection.values);
    }
    return selection;
}

const char *MessageSelection::orderBy(bool newestFirst)
{
    return newestFirst ? " ORDER BY d DESC, rid DESC" : " ORDER BY d ASC, rid ASC";
}
