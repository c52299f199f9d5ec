#include "services/library/date_bounds.h"

#include "models/apple_timestamp.h"

DateBounds DateBounds::of(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    DateBounds bounds;
    if (start)
        bounds.start = AppleTimestamp::toAppleNanoseconds(*start);
    if (end)
        bounds.end = AppleTimestamp::rangeEndNanoseconds(*end);
    return bounds;
}

std::string DateBounds::condition(const std::string &column) const
{
    std::string text;
    if (start)
        text += " AND " + column + " >= ?";
    if (end)
        text += " AND " + column + " <= ?";
    return text;
}

void DateBounds::appendTo(LibrarySql::Values &values) const
{
    if (start)
        values.append(*start);
    if (end)
        values.append(*end);
}
