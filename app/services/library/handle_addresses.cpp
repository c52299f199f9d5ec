#include "services/library/handle_addresses.h"

#include "services/library/sql_values.h"

HandleAddresses::HandleAddresses(SQLite::Database &db) : statement_(db, "SELECT id FROM handle WHERE ROWID = ?") {}

QString HandleAddresses::of(qint64 handleRowId)
{
    if (handleRowId == 0)
        return {};
    if (const auto known = known_.constFind(handleRowId); known != known_.cend())
        return *known;
    statement_.reset();
    statement_.bind(1, static_cast<int64_t>(handleRowId));
    const QString address = statement_.executeStep() ? LibrarySql::text(statement_.getColumn(0)) : QString();
    known_.insert(handleRowId, address);
    return address;
}
