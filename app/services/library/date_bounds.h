#pragma once

#include "services/library/sql_values.h"

#include <QDateTime>

#include <optional>
#include <string>

// An inclusive range of library dates (nanoseconds); either end may be open.
struct DateBounds {
    std::optional<qint64> start{};
    std::optional<qint64> end{};

    // The end counts up to 23:59:59 local time of its calendar day.
    static DateBounds of(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

    // " AND m.date >= ? AND m.date <= ?" for the ends that are set, dates in seconds
    // compared as seconds; empty when none is.
    std::string condition() const { return condition("m.date"); }
    // The same over another date column.
    std::string condition(const std::string &column) const;
    // The parameters of condition(), start first.
    void appendTo(LibrarySql::Values &values) const;
};
