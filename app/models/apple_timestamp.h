#pragma once

#include <QDateTime>

#include <optional>

// Library dates are nanoseconds since 2001-01-01 00:00:00 UTC; libraries from before
// 2017 stored seconds, told apart value by value. Conversions drop sub-second parts;
// results are local date-times.
class AppleTimestamp {
public:
    // Positive values below this are seconds: as nanoseconds they would fall in the
    // first 100 seconds of 2001; as seconds they reach to 5169.
    static constexpr qint64 kSecondsBelow = 100'000'000'000;

    static QDateTime fromAppleNanoseconds(qint64 value);
    // Saturates for instants the 64-bit nanosecond count cannot hold.
    static qint64 toAppleNanoseconds(const QDateTime &dateTime);

    // A range end counts up to 23:59:59 local time of its calendar day, inclusive.
    static qint64 rangeEndNanoseconds(const QDateTime &end);

    // A message's own date: local 2000-01-01 00:00:00 when the library has none (null or 0).
    static QDateTime messageDate(std::optional<qint64> value);
    // Every other date: absent when the library has none (null or 0).
    static std::optional<QDateTime> optionalDate(std::optional<qint64> value);
};
