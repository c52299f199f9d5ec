/*
 * Converts between calendar days and the date values QML exchanges, so that a day survives the
 * trip in either time zone direction.
 */
#include "whole_day.h"

std::optional<QDate> wholeDayOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<QDate>()) {
        const QDate day = value.toDate();
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    const QDateTime moment = value.toDateTime();
    if (!moment.isValid())
        return std::nullopt;
    const QDateTime local = moment.toLocalTime();
    const QDateTime utc = moment.toUTC();
    // At five hours behind UTC, 5 March sent as UTC midnight is 19:00 on 4 March locally; its UTC
    // date keeps it 5 March.
    if (local.time() != QTime(0, 0) && utc.time() == QTime(0, 0))
        return utc.date();
    return local.date();
}

QDateTime forQml(const QDate &day)
{
    return day.startOfDay();
}
