#pragma once

#include <SQLiteCpp/Database.h>

#include <QHash>
#include <QList>

// Join rows whose message is gone, as a damaged or half-copied library has. They name
// nothing that can be read, so no selection of messages counts them. Telling them apart
// takes a pass over the message row ids and one over the join table, so it is done once
// per state of the library's files and kept.
namespace OrphanJoins {

// The message ids of such rows, by chat; a chat without any is absent. Throws on
// database errors.
QHash<qint64, QList<qint64>> of(SQLite::Database &db);

} // namespace OrphanJoins
