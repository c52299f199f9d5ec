#pragma once

#include "models/message.h"

#include <SQLiteCpp/Database.h>

#include <QList>

// Finds the message each reply answers, by its guid (thread_originator_guid: never
// reply_to_guid, which is usually just the message before), wherever and whenever it
// is, and quotes its sender and first line.
namespace ReplyQuotes {

inline constexpr qsizetype kMostCharacters = 80;

void fill(SQLite::Database &db, QList<Message> &messages);

// The first line of a text, cut to about kMostCharacters with "…".
QString firstLine(const QString &text);

} // namespace ReplyQuotes
