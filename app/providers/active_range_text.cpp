#include "active_range_text.h"

#include "models/locale_dates.h"
#include "whole_day.h"

#include <QStringList>

QString ActiveRangeText::words(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    QStringList dates;
    for (const std::optional<QDate> &day : {start, end}) {
        if (day)
            dates.append(LocaleDates::formatSkeleton(day->startOfDay(), QStringLiteral("yMd")));
    }
    if (dates.isEmpty())
        return {};
    return QStringLiteral("Showing ") + dates.join(QStringLiteral(" \u2013 "));
}

QString ActiveRangeText::of(const QVariant &start, const QVariant &end) const
{
    return words(wholeDayOf(start), wholeDayOf(end));
}
