#include "date_range_month.h"

#include "models/locale_dates.h"
#include "shell/ui_keys.h"

namespace {

QString markName(DayMark mark)
{
    switch (mark) {
    case DayMark::rangeEnd:
        return QStringLiteral("end");
    case DayMark::inRange:
        return QStringLiteral("between");
    case DayMark::none:
        break;
    }
    return QStringLiteral("none");
}

bool sameDays(const QList<MonthDay> &a, const QList<MonthDay> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const MonthDay &x, const MonthDay &y) { return x.day == y.day; });
}

} // namespace

void DateRangeMonth::show(const QDate &month, const QList<MonthDay> &cells)
{
    if (sameDays(cells, m_cells)) {
        m_cells = cells;
        if (!m_cells.isEmpty())
            emit dataChanged(index(0), index(int(m_cells.size()) - 1), {SelectableRole, MarkRole});
        return;
    }
    beginResetModel();
    m_cells = cells;
    m_month = month;
    endResetModel();
    emit titleChanged();
}

QString DateRangeMonth::title() const
{
    return m_month.isValid() ? LocaleDates::formatSkeleton(m_month.startOfDay(), QStringLiteral("yMMMM"))
                             : QString();
}

int DateRangeMonth::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cells.size());
}

QVariant DateRangeMonth::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MonthDay &cell = m_cells.at(index.row());
    switch (role) {
    case LabelRole:
        return cell.day.isValid() ? QString::number(cell.day.day()) : QString();
    case KeyRole:
        return cell.day.isValid() ? UiKeys::dateRangeDay(cell.day) : QString();
    case SelectableRole:
        return cell.selectable;
    case MarkRole:
        return markName(cell.mark);
    default:
        return {};
    }
}

QHash<int, QByteArray> DateRangeMonth::roleNames() const
{
    return {{LabelRole, "label"}, {KeyRole, "key"}, {SelectableRole, "selectable"}, {MarkRole, "mark"}};
}

void DateRangeMonth::tap(int row)
{
    if (row < 0 || row >= m_cells.size())
        return;
    const MonthDay &cell = m_cells.at(row);
    if (cell.day.isValid() && cell.selectable)
        emit dayTapped(cell.day);
}
