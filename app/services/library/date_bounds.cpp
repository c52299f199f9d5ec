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

namespace {

constexpr qint64 kNanosPerSecond = 1000000000;

// A date stored in seconds by an old library (see AppleTimestamp).
std::string inSeconds(const std::string &column)
{
    return "(" + column + " > 0 AND " + column + " < " + std::to_string(AppleTimestamp::kSecondsBelow) + ")";
}

qint64 floorSeconds(qint64 nanos)
{
    return nanos / kNanosPerSecond - (nanos % kNanosPerSecond < 0 ? 1 : 0);
}

} // namespace

std::string DateBounds::condition(const std::string &column) const
{
    // Each end is compared once as nanoseconds and once as seconds, so that a library
    // holding both keeps every message in its range.
    const std::string seconds = inSeconds(column);
    std::string text;
    if (start)
        text += " AND ((" + column + " >= ? AND NOT " + seconds + ") OR (" + seconds + " AND " + column + " >= ?))";
    if (end)
        text += " AND ((" + column + " <= ? AND NOT " + seconds + ") OR (" + seconds + " AND " + column + " <= ?))";
    return text;
}

void DateBounds::appendTo(LibrarySql::Values &values) const
{
    if (start) {
        values.append(*start);
        values.append(-floorSeconds(-*start)); // the first whole second at or after it
    }
    if (end) {
        values.append(*end);
        values.append(floorSeconds(*end));
    }
}
