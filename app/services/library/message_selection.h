#pragma once

#include "services/library/date_bounds.h"
#include "services/library/library_requests.h"
#include "services/library/sql_values.h"

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>

// The messages of one conversation and date range as rows (rid, d): message row id and
// date. Paging, positions and counts all read this one selection, so they agree.
// It carries only the two sort keys; full rows are read for the few that are shown.
struct MessageSelection {
    std::string sql{};
    LibrarySql::Values values{};
    bool isGroup = false;
    // The row ids of the conversation's messages whatever their dates, as a subquery.
    std::string members{};
    LibrarySql::Values memberValues{};
    DateBounds bounds{};

    // Absent when a one-to-one key has no handle: that conversation has no messages.
    static std::optional<MessageSelection> of(SQLite::Database &db, const ConversationRange &range);

    // The conversation's total order; the row id breaks ties between equal dates.
    static const char *orderBy(bool newestFirst);

    // One statement over the whole rows of the selection in its total order, the given
    // columns of table "message" first, with its parameters in wholeRowValues().
    std::string wholeRows(const char *columns, bool newestFirst) const;
    LibrarySql::Values wholeRowValues() const;
};
