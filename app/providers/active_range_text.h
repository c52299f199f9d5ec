#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The words of the label the chat shows while a date range is active: "Showing " and the
// dates that are set, numeric ("yMd") in the application's locale, joined by an en dash.
class ActiveRangeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Empty when neither day is set.
    static QString words(const std::optional<QDate> &start, const std::optional<QDate> &end);
    // The same for days from QML (Date, or undefined/null).
    Q_INVOKABLE QString of(const QVariant &start, const QVariant &end) const;
};
