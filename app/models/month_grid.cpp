#include "month_grid.h"

namespace {

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

DayMark markOf(const QDate &day, const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    if (day == start || day == end)
        return DayMark::rangeEnd;
    if (start && end && *start < day && day < *end)
        return DayMark::inRange;
    return DayMark::none;
}

} // namespace

namespace MonthGrid {

QDate monthFor(const std::optional<QDate> &date, const QDate &today)
{
    const QDate todaysMonth = firstOfMonth(today);
    if (!date || firstOfMonth(*date) > todaysMonth)
        return todaysMonth;
    return std::max(firstOfMonth(*date), kEarliestRightMonth);
}

QList<MonthDay> cells(const QDate &month, const std::optional<QDate> &start, const std::optional<QDate> &end,
                      const QDate &today)
{
    const QDate first = firstOfMonth(month);
    QList<MonthDay> grid(first.dayOfWeek() - 1);
    for (QDate day = first; day.month() == first.month(); day = day.addDays(1))
        grid.append({day, day <= today, markOf(day, start, end)});
    return grid;
}

} // namespace MonthGrid
