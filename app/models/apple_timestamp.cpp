#include "models/apple_timestamp.h"

#include <limits>

namespace {
constexpr qint64 kEpochOffsetSeconds = 978307200; // 2001-01-01 minus 1970-01-01
constexpr qint64 kNanosPerSecond = 1000000000;
} // namespace

QDateTime AppleTimestamp::fromAppleNanoseconds(qint64 value)
{
    // Integer division truncates towards zero, also for dates before 2001.
    const qint64 seconds = value > 0 && value < kSecondsBelow ? value : value / kNanosPerSecond;
    return QDateTime::fromMSecsSinceEpoch((seconds + kEpochOffsetSeconds) * 1000, Qt::LocalTime);
}

qint64 AppleTimestamp::toAppleNanoseconds(const QDateTime &dateTime)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / kNanosPerSecond;
    const qint64 seconds = dateTime.toMSecsSinceEpoch() / 1000 - kEpochOffsetSeconds;
    if (seconds > limit)
        return std::numeric_limits<qint64>::max();
    if (seconds < -limit)
        return std::numeric_limits<qint64>::min();
    return seconds * kNanosPerSecond;
}

qint64 AppleTimestamp::rangeEndNanoseconds(const QDateTime &end)
{
    return toAppleNanoseconds(QDateTime(end.date(), QTime(23, 59, 59), Qt::LocalTime));
}

QDateTime AppleTimestamp::messageDate(std::optional<qint64> value)
{
    if (!value || *value == 0)
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    return fromAppleNanoseconds(*value);
}

std::optional<QDateTime> AppleTimestamp::optionalDate(std::optional<qint64> value)
{
    if (!value || *value == 0)
        return std::nullopt;
    return fromAppleNanoseconds(*value);
}
