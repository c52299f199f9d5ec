#pragma once

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <optional>

// The day a value from QML stands for. A JS Date made in QML is local midnight, but a
// QDate read in QML becomes UTC midnight, which is the day before west of Greenwich:
// whichever of the two midnights the moment is, that day counts. None for undefined,
// null and invalid values.
std::optional<QDate> wholeDayOf(const QVariant &value);
// A day for QML: its local midnight, which JS reads back as the same day.
QDateTime forQml(const QDate &day);
