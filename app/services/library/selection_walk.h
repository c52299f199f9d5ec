#pragma once

#include "services/library/message_selection.h"

#include <SQLiteCpp/Database.h>

#include <functional>

// Steps through a selection's rows in the conversation's order by stepping each of its
// index scans in that order and merging them here, a message that several scans find
// taken once: what SQLite's compound statement does, at two thirds of its cost, and able
// to step over rows the caller skips without asking SQLite about each.
namespace SelectionWalk {

// What the visitor answers for each row.
enum class Next { go, stop };

// Visits the narrowed selection's rows (row id) in order until the visitor stops or the
// rows end. False when a date is neither a number nor NULL: then the order cannot be
// kept here, and what was visited must be discarded for SQLite's own ordering.
bool walk(SQLite::Database &db, const MessageSelection &selection, const MessageSelection::Narrowing &narrowing,
          bool newestFirst, const std::function<Next(qint64 rowid)> &visit);

} // namespace SelectionWalk
