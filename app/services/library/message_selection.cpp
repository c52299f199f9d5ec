/*
 * Builds the SQL and parameters that select one conversation's messages within a date range. of()
 * sets the bounds, gathers a scan per handle and one or two per chat as branches, writes the
 * membership and single-message queries, and last decides from the stored dates how rows must be
 * ordered. sql(), branchSql() and wholeRows() then assemble text from that state, each paired with
 * a function giving its values. Parameters are positional, so a change to the text needs the same
 * change in the order of the values.
 */
#include "services/library/message_selection.h"

#include "models/apple_timestamp.h"
#include "services/library/conversation_rows.h"
#include "services/library/join_dates.h"
#include "services/library/orphan_joins.h"

#include <sqlite3.h>

namespace {

// The from text ends inside a WHERE clause, as in the other branches, because further conditions
// are appended with AND.
MessageSelection::Branch handleBranch(qint64 handle)
{
    return {"ROWID", "date", "message WHERE handle_id = ?", {handle}};
}

// The chat's join rows that carry their message's date, but for those whose message is
// gone.
MessageSelection::Branch datedChatBranch(qint64 chat, const QList<qint64> &orphans)
{
    MessageSelection::Branch branch{
        "message_id", "message_date", "chat_message_join WHERE chat_id = ? AND message_date > 0", {chat}};
    // The orphan ids go after the chat id in the values, as their placeholders stand after that
    // one in the text.
    if (!orphans.isEmpty()) {
        branch.from += " AND message_id NOT IN (" + LibrarySql::placeholders(orphans.size()) + ")";
        branch.values += LibrarySql::idValues(orphans);
    }
    return branch;
}

// The chat's join rows without a usable message_date, dated from their messages.
MessageSelection::Branch undatedChatBranch(qint64 chat)
{
    // The inner join already drops rows whose message is gone, so no orphan list is needed here.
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
    selection.branches.append(datedChatBranch(chat, OrphanJoins::of(db).value(chat)));
    if (JoinDates::hasUndatedRows(db, chat))
        selection.branches.append(undatedChatBranch(chat));
}

// Whether a date stored in seconds comes at or after one stored in nanoseconds: the
// newest of the first against the oldest of the second, two seeks per scan.
bool mixesUnitsOutOfOrder(SQLite::Database &db, const MessageSelection &selection)
{
    const std::string secondsBelow = std::to_string(AppleTimestamp::kSecondsBelow);
    std::optional<long double> newestSeconds;
    std::optional<long double> oldestNanoseconds;
    const auto read = [&db](const std::string &sql,
                            const LibrarySql::Values &values) -> std::optional<long double> {
        SQLite::Statement statement(db, sql);
        LibrarySql::bindAll(statement, values);
        // MAX and MIN over no rows still give one row, holding NULL, which here means no date in
        // that unit.
        if (!statement.executeStep() || statement.getColumn(0).isNull())
            return std::nullopt;
        const SQLite::Column value = statement.getColumn(0);
        return value.getType() == SQLITE_INTEGER ? static_cast<long double>(value.getInt64())
                                                 : static_cast<long double>(value.getDouble());
    };
    // The date bounds are left out, so the order is chosen from the whole conversation, whatever
    // range was asked for.
    for (const MessageSelection::Branch &branch : selection.branches) {
        const auto seconds = read("SELECT MAX(" + branch.date + ") FROM " + branch.from + " AND " +
                                      branch.date + " > 0 AND " + branch.date + " < " + secondsBelow,
                                  branch.values);
        const auto nanoseconds = read("SELECT MIN(" + branch.date + ") FROM " + branch.from + " AND " +
                                          branch.date + " >= " + secondsBelow,
                                      branch.values);
        if (seconds && (!newestSeconds || *seconds > *newestSeconds))
            newestSeconds = seconds;
        if (nanoseconds && (!oldestNanoseconds || *nanoseconds < *oldestNanoseconds))
            oldestNanoseconds = nanoseconds;
    }
    // With a newest seconds date of 700000000, standing for 700000000000000000 nanoseconds, and an
    // oldest nanosecond date of 600000000000000000, raw values would sort the later message as the
    // older, so the result is true. Equality counts too, since equal instants must be ordered by
    // row id. With only one unit present the answer is false.
    return newestSeconds && oldestNanoseconds && *newestSeconds * 1e9L >= *oldestNanoseconds;
}

} // namespace

std::optional<MessageSelection> MessageSelection::of(SQLite::Database &db, const ConversationRange &range)
{
    MessageSelection selection;
    // Set first, because setHolds() copies the bounds into its statement and values.
    selection.bounds = DateBounds::of(range.start, range.end);
    // A group without a chat row id falls through and is found by its key, with isGroup left
    // false.
    if (range.isGroup && range.chatRowId) {
        selection.isGroup = true;
        addChat(db, selection, *range.chatRowId);
        // Join rows without a message do no harm here, as wholeRows() selects from message itself.
        selection.members = "SELECT message_id FROM chat_message_join WHERE chat_id = ?";
        selection.memberValues += LibrarySql::idValues({*range.chatRowId});
        selection.setHolds({}, {*range.chatRowId});
        selection.ordersByInstant = mixesUnitsOutOfOrder(db, selection);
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
    selection.setHolds(rows.handleIds, rows.chatIds);
    selection.ordersByInstant = mixesUnitsOutOfOrder(db, selection);
    return selection;
}

// The row id is bound first, then holdsValues: handles 4 and 9 with chat 2 give 4, 9, 2, followed
// by the values of the bounds. At least one list must have entries, or the parentheses would be
// empty and the SQL invalid.
void MessageSelection::setHolds(const QList<qint64> &handles, const QList<qint64> &chats)
{
    std::string member;
    LibrarySql::Values values;
    if (!handles.isEmpty()) {
        member = "m.handle_id IN (" + LibrarySql::placeholders(handles.size()) + ")";
        values += LibrarySql::idValues(handles);
    }
    if (!chats.isEmpty()) {
        member += std::string(member.empty() ? "" : " OR ") +
                  "EXISTS (SELECT 1 FROM chat_message_join cmj WHERE cmj.message_id = m.ROWID AND cmj.chat_id IN (" +
                  LibrarySql::placeholders(chats.size()) + "))";
        values += LibrarySql::idValues(chats);
    }
    holds = "SELECT 1 FROM message m WHERE m.ROWID = ? AND (" + member + ")" + bounds.condition();
    holdsValues = values;
    bounds.appendTo(holdsValues);
}

const char *MessageSelection::orderBy(bool newestFirst)
{
    return newestFirst ? " ORDER BY d DESC, rid DESC" : " ORDER BY d ASC, rid ASC";
}

// When ordering by instant, 700000000 becomes 700000000000000000, while 0, negative and NULL dates
// pass through unchanged. The column is repeated in the text, so it must not contain a
// placeholder.
std::string MessageSelection::orderDate(const std::string &column) const
{
    if (!ordersByInstant)
        return column;
    // An integer product past 64 bits becomes a real in SQLite, still in order.
    return "(CASE WHEN " + column + " > 0 AND " + column + " < " +
           std::to_string(AppleTimestamp::kSecondsBelow) + " THEN " + column + " * 1000000000 ELSE " +
           column + " END)";
}

std::string MessageSelection::branchSql(const Branch &branch, const Narrowing &narrowing) const
{
    const std::string date = orderDate(branch.date);
    // The bounds read the stored date: they know both units.
    std::string text = "SELECT " + branch.rid + " AS rid, " + date + " AS d FROM " + branch.from +
                       bounds.condition(branch.date);
    // The narrowing sees the same expression as d, so the dates it compares with must be in that
    // unit as well.
    if (narrowing.sql)
        text += " AND " + narrowing.sql(branch.rid, date);
    return text;
}

LibrarySql::Values MessageSelection::branchValues(const Branch &branch, const Narrowing &narrowing) const
{
    // Follows the order of the placeholders in branchSql(): scan, bounds, narrowing.
    LibrarySql::Values values = branch.values;
    bounds.appendTo(values);
    values += narrowing.values;
    return values;
}

std::string MessageSelection::sql(const Narrowing &narrowing) const
{
    std::string text;
    // UNION drops a repeat only when both rid and d match, so the branches must give one message
    // the same date.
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
    return std::string("SELECT ") + columns + ", " + orderDate("m.date") +
           " FROM message m WHERE m.ROWID IN (" + members + ")" + bounds.condition();
}

LibrarySql::Values MessageSelection::wholeRowValues() const
{
    // The membership ids come first, as the subquery stands before the bounds in wholeRows().
    LibrarySql::Values values = memberValues;
    bounds.appendTo(values);
    return values;
}
