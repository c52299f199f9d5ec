#pragma once

#include "models/month_grid.h"

#include <QAbstractListModel>
#include <QDate>
#include <QtQml/qqmlregistration.h>

// One month of the range calendar for the view: its title and a cell per grid place,
// blank before the 1st. Clicking a day is reported through dayTapped.
class DateRangeMonth : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the date range picker")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, KeyRole, SelectableRole, MarkRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the cells; a change of marks alone updates the rows in place.
    void show(const QDate &month, const QList<MonthDay> &cells);
    const QDate &month() const { return m_month; }
    const QList<MonthDay> &cells() const { return m_cells; }
    QString title() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A click on a row; blank cells and days after today do nothing.
    Q_INVOKABLE void tap(int row);

signals:
    void titleChanged();
    void dayTapped(const QDate &day);

private:
    QDate m_month;
    QList<MonthDay> m_cells;
};
