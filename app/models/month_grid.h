#pragma once

#include <QDate>
#include <QList>

#include <optional>

// How a day of the range calendar is drawn.
enum class DayMark { none, rangeEnd, inRange };

// One cell of a month grid; a cell before the 1st has no day.
struct MonthDay {
    QDate day;
    bool selectable = false; // days after today cannot be chosen
    DayMark mark = DayMark::none;

    friend bool operator==(const MonthDay &, const MonthDay &) = default;
};

// The two-month calendar of the date-range popover, weeks from Monday to Sunday.
namespace MonthGrid {

// The right-hand month never goes before February 2000, so the left one starts in 2000.
inline const QDate kEarliestRightMonth{2000, 2, 1};

// The first day of the month to show for a date: today's month when there is none or
// it is later, February 2000 when it is earlier.
QDate monthFor(const std::optional<QDate> &date, const QDate &today);
// Blank cells for the weekdays before the 1st, then one cell per day.
QList<MonthDay> cells(const QDate &month, const std::optional<QDate> &start, const std::optional<QDate> &end,
                      const QDate &today);

} // namespace MonthGrid
