#pragma once

#include "services/library/message_marks.h"

#include <SQLiteCpp/Database.h>

#include <memory>

// Rows that belong on another message: reactions and their removals, stickers placed on
// a message, poll votes. associated_message_guid names that message and
// associated_message_type says how. They are never items of a conversation's list, so
// pages, positions and counts step over them; they are shown on the message they name.
namespace FoldedRows {

// The condition on table "message" that picks them; the index on
// associated_message_guid serves it.
inline constexpr const char *kCondition =
    "associated_message_guid > '' AND COALESCE(associated_message_type, 0) != 0";

// Their row ids, found in one pass per state of the library's files. Throws on database
// errors.
std::shared_ptr<const MessageMarks> of(SQLite::Database &db);

} // namespace FoldedRows
