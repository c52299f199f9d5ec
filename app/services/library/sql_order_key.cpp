#include "services/library/sql_order_key.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

SqlOrderKey::SqlOrderKey(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        rank_ = Rank::number;
        integer_ = column.getInt64();
        break;
    case SQLITE_FLOAT:
        rank_ = Rank::number;
        isInteger_ = false;
        real_ = column.getDouble();
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        rank_ = column.getType() == SQLITE_TEXT ? Rank::text : Rank::blob;
        bytes_ = QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
        break;
    default:
        break;
    }
}

namespace {

// An integer against a real, exactly: long double holds every 64-bit integer. (SQLite
// stores no NaN.)
int compareNumbers(int64_t integer, double real)
{
    const long double wide = static_cast<long double>(integer);
    return wide < real ? -1 : (wide > real ? 1 : 0);
}

} // namespace

bool operator<(const SqlOrderKey &a, const SqlOrderKey &b)
{
    if (a.rank_ != b.rank_)
        return a.rank_ < b.rank_;
    switch (a.rank_) {
    case SqlOrderKey::Rank::null:
        return false;
    case SqlOrderKey::Rank::number:
        if (a.isInteger_ && b.isInteger_)
            return a.integer_ < b.integer_;
        if (!a.isInteger_ && !b.isInteger_)
            return a.real_ < b.real_;
        return a.isInteger_ ? compareNumbers(a.integer_, b.real_) < 0 : compareNumbers(b.integer_, a.real_) > 0;
    case SqlOrderKey::Rank::text:
    case SqlOrderKey::Rank::blob: {
        const int common = std::memcmp(a.bytes_.constData(), b.bytes_.constData(),
                                       size_t(std::min(a.bytes_.size(), b.bytes_.size())));
        return common != 0 ? common < 0 : a.bytes_.size() < b.bytes_.size();
    }
    }
    return false;
}
