#pragma once

#include "models/conversation.h"

#include <SQLiteCpp/Database.h>

#include <QList>
#include <QString>

#include <optional>

// The sidebar's conversations: one per person with a one-to-one conversation (reachable
// as a handle, as a chat named after the handle, or both; one entry per address
// whatever the service) and one per group chat that is not a chat with a single member,
// newest first and undated last.
namespace ConversationListing {

// A person reachable as a handle: by their own one-to-one messages, or by a chat named
// after their address. The date is the newest of those messages (absent when none has one).
struct HandleRow {
    qint64 rowid = 0;
    QString address{};
    QString service{};
    std::optional<qint64> lastDate{};

    friend bool operator==(const HandleRow &, const HandleRow &) = default;
};

// A group chat with messages that does not have a single member (see ChatMembers).
struct GroupRow {
    qint64 rowid = 0;
    QString identifier{};
    std::optional<QString> displayName{};
    QString service{};
    std::optional<qint64> lastDate{};

    friend bool operator==(const GroupRow &, const GroupRow &) = default;
};

// The three kinds of rows the listing merges, each newest first (undated last).
struct ListingRows {
    QList<HandleRow> ownMessages{}; // handles with a message in no chat or in a one-to-one chat
    QList<HandleRow> ownChats{};    // handles with a chat whose identifier is their address
    QList<GroupRow> groups{};

    friend bool operator==(const ListingRows &, const ListingRows &) = default;
};

ListingRows readRows(SQLite::Database &db);

QList<Conversation> list(SQLite::Database &db);

} // namespace ConversationListing
