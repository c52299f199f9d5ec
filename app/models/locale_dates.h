#pragma once

#include <QDateTime>
#include <QString>

// Dates written with ICU patterns or skeletons in the application's formatting locale
// (the default QLocale), and counts with its grouping. The wall-clock time comes from
// Qt's local time, so documents and views agree on the zone; ICU supplies the names
// and digits. Safe on any thread.
class LocaleDates {
public:
    static QString format(const QDateTime &dateTime, const QString &pattern);
    // The locale's own pattern for a skeleton such as "jm", "yMd" or "yMMMd".
    static QString formatSkeleton(const QDateTime &dateTime, const QString &skeleton);
    // The same in a named locale, checked with knownLocale first.
    static QString formatSkeleton(const QDateTime &dateTime, const QString &skeleton,
                                  const QString &localeName);
    // The name when ICU has date data for it or for its language alone, else "en_US".
    static QString knownLocale(const QString &localeName);
    // A whole number with the locale's grouping separators ("#,##0").
    static QString formatCount(qint64 value);
    // The ICU name of the formatting locale; the C locale counts as US English.
    static QString localeName();
};
