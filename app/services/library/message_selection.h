#pragma once

#include "services/library/date_bounds.h"
#include "services/library/library_requests.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Database.h>

#include <QList>

#include <functional>
#include <optional>
#include <string>

// The messages of one conversation and date range as rows (rid, d): message row id and
// date. Paging, positions and counts all read this one selection, so they agree.
//
// The rows come from covering-index scans that each yield them already in date order:
// message(handle_id, date) per handle of the person (also what they sent in group
// chats), and chat_message_join(chat_id, message_date, message_id) per chat. Ordered by
// (d, rid), SQLite merges the scans as a UNION, which also drops a message found twice.
// This relies on message_date being the message's date, which a trigger keeps so; join
// rows whose message_date is 0 or NULL (older libraries) take the date from the message
// instead, through a third scan that is only added for the chats that have such rows.
// Join rows whose message is gone are left out (OrphanJoins).
struct MessageSelection {
    // One scan: the expressions of its row id and date, and "FROM … WHERE …".
    struct Branch {
        std::string rid{};
        std::string date{};
        std::string from{};
        LibrarySql::Values values{};
    };

    // A further condition on every scan, written over its row id and date expressions.
    struct Narrowing {
        std::function<std::string(const std::string &rid, const std::string &date)> sql{};
        LibrarySql::Values values{};
    };

    QList<Branch> branches{};
    bool isGroup = false;
    // Old libraries stored seconds, newer ones nanoseconds (AppleTimestamp), and one
    // carried over holds both. Raw values order them right as long as every date in
    // seconds comes before every one in nanoseconds, as in any library that was simply
    // carried over; the index scans then give the order. Otherwise the rows are ordered
    // by the instants their dates stand for, which costs SQLite a sort.
    bool ordersByInstant = false;
    // The row ids of the conversation's messages whatever their dates, as a subquery.
    std::string members{};
    LibrarySql::Values memberValues{};
    // Whether one message is of the conversation and range, as a statement of one row
    // whose first parameter is its row id: a seek or two, where the scans would be walked.
    std::string holds{};
    LibrarySql::Values holdsValues{};
    DateBounds bounds{};

    // Absent when a one-to-one key has no handle: that conversation has no messages.
    static std::optional<MessageSelection> of(SQLite::Database &db, const ConversationRange &range);
    void setHolds(const QList<qint64> &handles, const QList<qint64> &chats);

    // The conversation's total order; the row id breaks ties between equal dates.
    static const char *orderBy(bool newestFirst);

    // The expression a date column is ordered and compared by: the column itself, or
    // its instant in nanoseconds when ordersByInstant.
    std::string orderDate(const std::string &column) const;

    // The selection's rows (rid, d), optionally narrowed, as one compound statement and
    // its parameters. Followed by orderBy() the scans are merged in order.
    std::string sql(const Narrowing &narrowing) const;
    LibrarySql::Values values(const Narrowing &narrowing) const;
    std::string sql() const { return sql(Narrowing{}); }
    // One scan alone, narrowed, and its parameters.
    std::string branchSql(const Branch &branch, const Narrowing &narrowing) const;
    LibrarySql::Values branchValues(const Branch &branch, const Narrowing &narrowing) const;
    LibrarySql::Values values() const { return values(Narrowing{}); }

    // One statement over the whole rows of the selection in row id order, the given
    // columns of table "message" first and the order date (orderDate) last, with its
    // parameters in wholeRowValues().
    std::string wholeRows(const char *columns) const;
    LibrarySql::Values wholeRowValues() const;
};
