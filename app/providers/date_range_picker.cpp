#include "date_range_picker.h"

#include "models/date_field.h"
#include "models/date_input_formatter.h"
#include "models/month_grid.h"
#include "whole_day.h"

#include <QLocale>

namespace {

bool hasAllDigits(const QString &text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }) == 8;
}

// "dd/mm/yy" with the cursor after the year may be the start of a four-digit year.
bool mayStillBeTypingTheYear(const QString &text, int cursor)
{
    return cursor == text.size() && text.count(QLatin1Char('/')) == 2 &&
           text.section(QLatin1Char('/'), 2).size() == 2;
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

DateRangePicker::DateRangePicker(QObject *parent) : QObject(parent)
{
    connect(&m_left, &DateRangeMonth::dayTapped, this, &DateRangePicker::tapDay);
    connect(&m_right, &DateRangeMonth::dayTapped, this, &DateRangePicker::tapDay);
    open(std::nullopt, std::nullopt, QDate::currentDate());
}

void DateRangePicker::open(const QVariant &start, const QVariant &end, const QDateTime &now)
{
    open(wholeDayOf(start), wholeDayOf(end), now.toLocalTime().date());
}

void DateRangePicker::open(const std::optional<QDate> &start, const std::optional<QDate> &end,
                           const QDate &today)
{
    m_today = today;
    m_from = DateField::asField(start);
    m_to = DateField::asField(end);
    m_rightMonth = MonthGrid::monthFor(end ? end : start, today);
    m_awaitingEnd = false;
    update();
}

QVariantMap DateRangePicker::edit(Field field, const QString &text, int cursor)
{
    QString &current = textOf(field);
    // The cursor before a keystroke sat where the typed characters now begin.
    const int oldCursor = std::clamp(cursor - int(text.size() - current.size()), 0, int(current.size()));
    const DateEditValue shaped = DateInputFormatter::formatEditUpdate({current, oldCursor}, {text, cursor});
    current = shaped.text;
    followTypedDates();
    QVariantMap answer{{QStringLiteral("cursor"), shaped.cursor},
                       {QStringLiteral("selectionStart"), shaped.cursor},
                       {QStringLiteral("selectionEnd"), shaped.cursor}};
    const auto problem = DateField::problem(current, m_today);
    if (problem && !mayStillBeTypingTheYear(current, shaped.cursor)) {
        answer[QStringLiteral("selectionStart")] = problem->selectionStart;
        answer[QStringLiteral("selectionEnd")] = problem->selectionEnd;
    }
    // Also when the keystroke was refused: the view still shows what was typed.
    update();
    return answer;
}

void DateRangePicker::leave(Field field)
{
    QString &text = textOf(field);
    const QString normalised = DateField::normalise(text, m_today);
    if (normalised == text)
        return;
    text = normalised;
    update();
}

void DateRangePicker::tapDay(const QDate &day)
{
    const std::optional<QDate> from = DateField::parse(m_from, m_today);
    if (m_awaitingEnd && from && day >= *from) {
        m_to = DateField::asField(day);
        m_awaitingEnd = false;
    } else {
        m_from = DateField::asField(day);
        m_to.clear();
        m_awaitingEnd = true;
    }
    update();
}

void DateRangePicker::choosePreset(const QString &name)
{
    QDate first;
    if (name == QLatin1String("this-year")) {
        first = QDate(m_today.year(), 1, 1);
    } else if (name == QLatin1String("last-12-months")) {
        // The same day a year ago; 29 February of a common year is 1 March.
        first = QDate(m_today.year() - 1, m_today.month(), 1).addDays(m_today.day() - 1);
    } else {
        return;
    }
    m_from = DateField::asField(first);
    m_to = DateField::asField(m_today);
    update();
}

void DateRangePicker::showEarlierMonths()
{
    if (!canGoEarlier())
        return;
    m_rightMonth = m_rightMonth.addMonths(-1);
    update();
}

void DateRangePicker::showLaterMonths()
{
    if (!canGoLater())
        return;
    m_rightMonth = m_rightMonth.addMonths(1);
    update();
}

QString DateRangePicker::fromError() const
{
    const auto problem = DateField::problem(m_from, m_today);
    return problem ? problem->message : QString();
}

QString DateRangePicker::toError() const
{
    if (const auto problem = DateField::problem(m_to, m_today))
        return problem->message;
    const std::optional<QDate> first = start();
    const std::optional<QDate> last = end();
    if (first && last && *last < *first)
        return QStringLiteral("Before the From date");
    return {};
}

std::optional<QDate> DateRangePicker::start() const
{
    return DateField::parse(m_from, m_today);
}

std::optional<QDate> DateRangePicker::end() const
{
    return DateField::parse(m_to, m_today);
}

bool DateRangePicker::canApply() const
{
    const std::optional<QDate> first = start();
    const std::optional<QDate> last = end();
    return first && last && *first <= *last;
}

QDateTime DateRangePicker::startForQml() const
{
    const std::optional<QDate> day = start();
    return day ? forQml(*day) : QDateTime();
}

QDateTime DateRangePicker::endForQml() const
{
    const std::optional<QDate> day = end();
    return day ? forQml(*day) : QDateTime();
}

bool DateRangePicker::canGoEarlier() const
{
    return m_rightMonth > MonthGrid::kEarliestRightMonth;
}

bool DateRangePicker::canGoLater() const
{
    return m_rightMonth < firstOfMonth(m_today);
}

QStringList DateRangePicker::weekdays()
{
    QStringList names;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names.append(QLocale().standaloneDayName(day, QLocale::NarrowFormat));
    return names;
}

// The calendar goes to a date once it is typed in full: the end's month, else the start's.
void DateRangePicker::followTypedDates()
{
    for (const QString *text : {&m_to, &m_from}) {
        if (hasAllDigits(*text)) {
            if (const auto day = DateField::parse(*text, m_today)) {
                m_rightMonth = MonthGrid::monthFor(day, m_today);
                return;
            }
        }
    }
}

void DateRangePicker::update()
{
    const std::optional<QDate> first = start();
    const std::optional<QDate> last = end();
    const QDate leftMonth = m_rightMonth.addMonths(-1);
    m_left.show(leftMonth, MonthGrid::cells(leftMonth, first, last, m_today));
    m_right.show(m_rightMonth, MonthGrid::cells(m_rightMonth, first, last, m_today));
    emit changed();
}
