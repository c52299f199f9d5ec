#include "services/library/chat_members.h"

#include "services/library/sql_values.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace ChatMembers {

namespace {

QList<Member> membersFrom(SQLite::Statement &statement, qint64 chatRowId)
{
    statement.bind(1, static_cast<int64_t>(chatRowId));
    QList<Member> members;
    while (statement.executeStep())
        members.append({statement.getColumn(0).getInt64(), LibrarySql::text(statement.getColumn(1))});
    return members;
}

bool isMember(const QList<Member> &members, qint64 handleRowId)
{
    return std::any_of(members.cbegin(), members.cend(),
                       [handleRowId](const Member &member) { return member.handleRowId == handleRowId; });
}

} // namespace

QList<Member> of(SQLite::Database &db, qint64 chatRowId)
{
    SQLite::Statement joined(db, "SELECT h.ROWID, h.id FROM chat_handle_join chj "
                                 "JOIN handle h ON h.ROWID = chj.handle_id WHERE chj.chat_id = ?");
    QList<Member> members = membersFrom(joined, chatRowId);
    if (members.size() > 1)
        return members;
    SQLite::Statement senders(
        db, "SELECT ROWID, id FROM handle WHERE ROWID IN (SELECT m.handle_id FROM chat_message_join cmj "
            "JOIN message m ON m.ROWID = cmj.message_id WHERE cmj.chat_id = ?) ORDER BY ROWID");
    for (const Member &sender : membersFrom(senders, chatRowId)) {
        if (!isMember(members, sender.handleRowId))
            members.append(sender);
    }
    return members;
}

QHash<qint64, QString> addressesByHandle(SQLite::Database &db, qint64 chatRowId)
{
    QHash<qint64, QString> addresses;
    for (const Member &member : of(db, chatRowId))
        addresses.insert(member.handleRowId, member.address);
    return addresses;
}

} // namespace ChatMembers
