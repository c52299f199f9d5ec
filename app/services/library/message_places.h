#pragma once

#include "models/message_place.h"

#include <SQLiteCpp/Database.h>

#include <QHash>
#include <QList>

// Where messages live: the conversation each one opens in (its lowest-numbered chat when
// that is a group, else its handle) and its date. Row ids the library does not know are
// left out. Reads at most 500 row ids per statement.
namespace MessagePlaces {

QHash<qint64, MessagePlace> of(SQLite::Database &db, const QList<qint64> &rowIds);

} // namespace MessagePlaces
