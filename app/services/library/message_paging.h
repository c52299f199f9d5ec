#pragma once

#include "models/message.h"
#include "models/message_tally.h"
#include "services/library/library_requests.h"

#include <SQLiteCpp/Database.h>

#include <QList>

#include <optional>

// The messages of one conversation in its total order (date, then row id): pages,
// the position of one message, and counts. Synchronous; runs on the caller's connection.
namespace MessagePaging {

// One page in chronological order (oldest first), whichever end it was taken from.
// Shared links and sender names are left to the caller.
QList<Message> page(SQLite::Database &db, const ConversationRange &range, const MessagePageRequest &request,
                    const std::optional<QString> &messagesFolder);

// Every message of the conversation and range in one pass, newest first or oldest
// first, decoded as the pages are. Shared links and sender names are left to the caller.
QList<Message> all(SQLite::Database &db, const ConversationRange &range, bool newestFirst,
                   const std::optional<QString> &messagesFolder);

// The zero-based position of the message in the conversation's order; absent when it
// is not in that conversation and range.
std::optional<qint64> positionOf(SQLite::Database &db, const ConversationRange &range, qint64 messageRowId,
                                 bool newestFirst);

// Image messages and all messages of the conversation and range.
MessageTally tally(SQLite::Database &db, const ConversationRange &range);

} // namespace MessagePaging
