#pragma once

#include <SQLiteCpp/Database.h>

#include <QHash>
#include <QList>
#include <QString>

// Who is in a chat. The join table names the members; when it names fewer than two
// (its rows lost, or the table missing in a damaged copy) the senders of the chat's
// messages count too, so that a group is still shown with the people it can name.
namespace ChatMembers {

struct Member {
    qint64 handleRowId = 0;
    QString address{};

    friend bool operator==(const Member &, const Member &) = default;
};

// The join table's members in the order the library returns them, then any other
// senders by handle row id. Only handles the library has are named.
QList<Member> of(SQLite::Database &db, qint64 chatRowId);

// The same members, their addresses by handle row id.
QHash<qint64, QString> addressesByHandle(SQLite::Database &db, qint64 chatRowId);

} // namespace ChatMembers
