#include "services/library/message_selection.h"

#include "services/library/conversation_rows.h"
#include "services/library/join_dates.h"

namespace {

MessageSelection::Branch handleBranch(qint64 handle)
{
    return {"ROWID", "date", "message WHERE handle_id = ?", {handle}};
}

// The chat's join rows that carry their message's date.
MessageSelection::Branch datedChatBranch(qint64 chat)
{
    return {"message_id", "message_date", "chat_message_join WHERE chat_id = ? AND message_date > 0", {chat}};
}

// The chat's join rows without a usable message_date, dated from their messages.
MessageSelection::Branch undatedChatBranch(qint64 chat)
{
    return {
        "cmj.message_id",
        "m.date",
        std::string("chat_message_join cmj JOIN message m ON m.ROWID = cmj.message_id WHERE cmj.chat_id = ? "
                    "AND ") +
            JoinDates::kUndated,
        {chat}};
}

void addChat(SQLite::Database &db, MessageSelection &selection, qint64 chat)
{
    selection.branches.append(datedChatBranch(chat));
    if (JoinDates::hasUndatedRows(db, chat))
        selection.branches.append(undatedChatBranch(chat));
}

} // namespace

std::optional<MessageSelection> MessageSelection::of(SQLite::Database &db, const ConversationRange &range)
{
    MessageSelection selection;
    selection.bounds = DateBounds::of(range.start, range.end);
    if (range.isGroup && range.chatRowId) {
        selection.isGroup = true;
        addChat(db, selection, *range.chatRowId);
        selection.members = "SELECT message_id FROM chat_message_join WHERE chat_id = ?";
        selection.memberValues.append(*range.chatRowId);
        return selection;
    }
    const ConversationRows rows = ConversationRows::of(db, range.key);
    if (rows.handleIds.isEmpty())
        return std::nullopt;
    // Every message of the person's handles, also those sent inside group chats.
    for (qint64 handle : rows.handleIds)
        selection.branches.append(handleBranch(handle));
    for (qint64 chat : rows.chatIds)
        addChat(db, selection, chat);
    selection.members = "SELECT ROWID FROM message WHERE handle_id IN (" +
                        LibrarySql::placeholders(rows.handleIds.size()) + ")";
    selection.memberValues = LibrarySql::idValues(rows.handleIds);
    if (!rows.chatIds.isEmpty()) {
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

std::string MessageSelection::branchSql(const Branch &branch, const Narrowing &narrowing) const
{
    std::string text = "SELECT " + branch.rid + " AS rid, " + branch.date + " AS d FROM " + branch.from +
                       bounds.condition(branch.date);
    if (narrowing.sql)
        text += " AND " + narrowing.sql(branch.rid, branch.date);
    return text;
}

LibrarySql::Values MessageSelection::branchValues(const Branch &branch, const Narrowing &narrowing) const
{
    LibrarySql::Values values = branch.values;
    bounds.appendTo(values);
    values += narrowing.values;
    return values;
}

std::string MessageSelection::sql(const Narrowing &narrowing) const
{
    std::string text;
    for (const Branch &branch : branches)
        text += (text.empty() ? "" : " UNION ") + branchSql(branch, narrowing);
    return text;
}

LibrarySql::Values MessageSelection::values(const Narrowing &narrowing) const
{
    LibrarySql::Values values;
    for (const Branch &branch : branches)
        values += branchValues(branch, narrowing);
    return values;
}

std::string MessageSelection::wholeRows(const char *columns) const
{
    // The rows are taken in row id order, never looked up one by one.
    return std::string("SELECT ") + columns + " FROM message m WHERE m.ROWID IN (" + members + ")" +
           bounds.condition();
}

LibrarySql::Values MessageSelection::wholeRowValues() const
{
    LibrarySql::Values values = memberValues;
    bounds.appendTo(values);
    return values;
}
