#pragma once

#include "date_range_month.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the date-range popover shows while it is open: the two typed dates and what is
// wrong with them, the two months of the calendar and whether Apply may run. It only
// proposes a range; the popover's host decides what applying does. UI thread.
class DateRangePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fromText READ fromText NOTIFY changed)
    Q_PROPERTY(QString toText READ toText NOTIFY changed)
    Q_PROPERTY(QString fromError READ fromError NOTIFY changed)
    Q_PROPERTY(QString toError READ toError NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QDateTime start READ startForQml NOTIFY changed)
    Q_PROPERTY(QDateTime end READ endForQml NOTIFY changed)
    Q_PROPERTY(bool awaitingEnd READ awaitingEnd NOTIFY changed)
    Q_PROPERTY(bool canGoEarlier READ canGoEarlier NOTIFY changed)
    Q_PROPERTY(bool canGoLater READ canGoLater NOTIFY changed)
    Q_PROPERTY(DateRangeMonth *leftMonth READ leftMonth CONSTANT)
    Q_PROPERTY(DateRangeMonth *rightMonth READ rightMonth CONSTANT)
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)
public:
    enum Field { From, To };
    Q_ENUM(Field)

    explicit DateRangePicker(QObject *parent = nullptr);

    // Starts over with the range shown at opening (days, or undefined) and the present.
    Q_INVOKABLE void open(const QVariant &start, const QVariant &end, const QDateTime &now);
    void open(const std::optional<QDate> &start, const std::optional<QDate> &end, const QDate &today);
    // A field's text after an edit, with its cursor: the field's new text becomes
    // fromText or toText; the answer holds "cursor" and the "selectionStart" and
    // "selectionEnd" to select (equal when nothing is to be selected).
    Q_INVOKABLE QVariantMap edit(Field field, const QString &text, int cursor);
    // The field lost the keyboard: a date it can read is written in full.
    Q_INVOKABLE void leave(Field field);
    Q_INVOKABLE void tapDay(const QDate &day);
    // "this-year" or "last-12-months": fills both fields.
    Q_INVOKABLE void choosePreset(const QString &name);
    Q_INVOKABLE void showEarlierMonths();
    Q_INVOKABLE void showLaterMonths();

    const QString &fromText() const { return m_from; }
    const QString &toText() const { return m_to; }
    QString fromError() const;
    QString toError() const;
    std::optional<QDate> start() const;
    std::optional<QDate> end() const;
    bool canApply() const;
    QDateTime startForQml() const;
    QDateTime endForQml() const;
    bool awaitingEnd() const { return m_awaitingEnd; }
    bool canGoEarlier() const;
    bool canGoLater() const;
    DateRangeMonth *leftMonth() { return &m_left; }
    DateRangeMonth *rightMonth() { return &m_right; }
    const QDate &shownMonth() const { return m_rightMonth; }
    // Narrow weekday names from Monday to Sunday.
    static QStringList weekdays();

signals:
    void changed();

private:
    QString &textOf(Field field) { return field == From ? m_from : m_to; }
    void followTypedDates();
    void update();

    QDate m_today;
    QString m_from;
    QString m_to;
    QDate m_rightMonth;
    bool m_awaitingEnd = false;
    DateRangeMonth m_left;
    DateRangeMonth m_right;
};
