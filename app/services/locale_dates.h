#pragma once

#include <QDateTime>
#include <QString>

// Dates written with ICU patterns in the application's formatting locale (the
// default QLocale). The wall-clock time comes from Qt's local time, so documents and
// views agree on the zone; ICU supplies the names and digits. Safe on any thread.
class LocaleDates {
public:
    static QString format(const QDateTime &dateTime, const QString &pattern);
    // The ICU name of the formatting locale; the C locale counts as US English.
    static QString localeName();
};
