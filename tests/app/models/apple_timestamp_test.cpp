#include "models/apple_timestamp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

// Runs each test in a zone away from UTC, with summer time, so local-time handling shows.
class AppleTimestampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        m_savedZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        if (m_hadZone)
            qputenv("TZ", m_savedZone);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    QByteArray m_savedZone;
};

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

TEST_F(AppleTimestampTest, FromAppleNanosecondsDropsTheFractionTowardsZero)
{
    const struct {
        qint64 value;
        const char *expectedUtc;
    } cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {100999999999, "2001-01-01T00:01:40Z"},
        // Old libraries stored seconds; a positive value below 10^11 is read as seconds.
        {452167200, "2015-05-01T10:00:00Z"},
        {-1500000000, "2000-12-31T23:59:59Z"},
        {731332800123456789, "2024-03-05T12:00:00Z"},
    };
    for (const auto &c : cases) {
        const QDateTime converted = AppleTimestamp::fromAppleNanoseconds(c.value);
        EXPECT_EQ(converted.timeSpec(), Qt::LocalTime) << c.value;
        EXPECT_EQ(converted.toUTC().toString(Qt::ISODateWithMs),
                  utc(c.expectedUtc).toString(Qt::ISODateWithMs))
            << c.value;
    }
    EXPECT_EQ(AppleTimestamp::fromAppleNanoseconds(0).toString(Qt::ISODate), "2001-01-01T01:00:00");
}

TEST_F(AppleTimestampTest, ToAppleNanosecondsDropsSubSecondsAndSaturates)
{
    const struct {
        QDateTime dateTime;
        qint64 expected;
    } cases[] = {
        {utc("2001-01-01T00:00:00.900Z"), 0},
        {utc("2001-01-01T00:00:01.999Z"), 1000000000},
        {utc("2000-12-31T23:59:59.000Z"), -1000000000},
        {local(2001, 1, 1, 1, 0, 0), 0},
        {utc("2024-03-05T12:00:00.999Z"), 731332800000000000},
        {local(9999, 12, 31, 0, 0, 0), std::numeric_limits<qint64>::max()},
        {local(1000, 1, 1, 0, 0, 0), std::numeric_limits<qint64>::min()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppleTimestamp::toAppleNanoseconds(c.dateTime), c.expected)
            << qPrintable(c.dateTime.toString(Qt::ISODate));
}

TEST_F(AppleTimestampTest, RangeEndIsTheLastSecondOfItsLocalDay)
{
    const struct {
        QDateTime end;
        const char *expectedUtc;
    } cases[] = {
        {local(2024, 3, 5, 0, 0, 0), "2024-03-05T22:59:59Z"},
        {local(2024, 3, 5, 10, 30, 0), "2024-03-05T22:59:59Z"},
        {local(2024, 7, 1, 12, 0, 0), "2024-07-01T21:59:59Z"}, // summer time
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppleTimestamp::rangeEndNanoseconds(c.end),
                  AppleTimestamp::toAppleNanoseconds(utc(c.expectedUtc)))
            << qPrintable(c.end.toString(Qt::ISODate));

    // Both bounds are inclusive: the last second of 5 March is in, midnight after it is out.
    const qint64 end = AppleTimestamp::rangeEndNanoseconds(local(2024, 3, 5, 0, 0, 0));
    EXPECT_LE(AppleTimestamp::toAppleNanoseconds(local(2024, 3, 5, 23, 59, 59)), end);
    EXPECT_GT(AppleTimestamp::toAppleNanoseconds(local(2024, 3, 6, 0, 0, 0)), end);
}

TEST_F(AppleTimestampTest, MissingDatesFallBackOnlyForTheMessageDate)
{
    const QDateTime fallback = local(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(AppleTimestamp::messageDate(0), fallback);
    EXPECT_EQ(AppleTimestamp::messageDate(std::nullopt), fallback);
    EXPECT_EQ(AppleTimestamp::messageDate(0).toString(Qt::ISODate), "2000-01-01T00:00:00");
    EXPECT_EQ(AppleTimestamp::messageDate(100000000000), utc("2001-01-01T00:01:40Z"));

    EXPECT_EQ(AppleTimestamp::optionalDate(0), std::nullopt);
    EXPECT_EQ(AppleTimestamp::optionalDate(std::nullopt), std::nullopt);
    EXPECT_EQ(AppleTimestamp::optionalDate(-1500000000), utc("2000-12-31T23:59:59Z"));
}

} // namespace
