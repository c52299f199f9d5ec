#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Dates and counts for the views, in the application's locale, with the same ICU
// formatting the exports use.
class Formats : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A date-time with an ICU skeleton: "jm", "E", "MMMd", "yMMMd", "yMd", "yMMMEd", "yMMMM".
    Q_INVOKABLE QString date(const QDateTime &dateTime, const QString &skeleton) const;
    // A date-time with an ICU pattern, such as "EEEE".
    Q_INVOKABLE QString pattern(const QDateTime &dateTime, const QString &pattern) const;
    // A whole number with grouping separators ("#,##0").
    Q_INVOKABLE QString count(qint64 value) const;
    // "Reading attachments: <done> of <toRead> — search inside attachments starts when this finishes".
    Q_INVOKABLE QString readingNotice(int done, int toRead) const;
};
