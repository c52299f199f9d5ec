#include "providers/date_range_picker.h"
#include "support/qt_print.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDate kToday(2024, 6, 15);

QString roleOf(const DateRangeMonth &month, int row, DateRangeMonth::Role role)
{
    return month.data(month.index(row), role).toString();
}

// The row of a day in a month model.
int rowOf(const DateRangeMonth &month, const QDate &day)
{
    for (int row = 0; row < month.rowCount(); ++row) {
        if (month.cells().at(row).day == day)
            return row;
    }
    return -1;
}

} // namespace

TEST(DateRangePickerTest, MonthGridStartsOnMondayAndMarksTheRange)
{
    DateRangePicker picker;
    QAbstractItemModelTester tester(picker.rightMonth(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    picker.open(QDate(2024, 6, 3), QDate(2024, 6, 5), kToday);
    const DateRangeMonth &june = *picker.rightMonth();
    EXPECT_EQ(picker.leftMonth()->month(), QDate(2024, 5, 1));
    // 1 June 2024 is a Saturday: five blank cells first.
    ASSERT_EQ(june.rowCount(), 5 + 30);
    EXPECT_EQ(roleOf(june, 4, DateRangeMonth::LabelRole), "");
    EXPECT_EQ(roleOf(june, 4, DateRangeMonth::KeyRole), "");
    EXPECT_EQ(roleOf(june, 5, DateRangeMonth::LabelRole), "1");
    EXPECT_EQ(roleOf(june, 5, DateRangeMonth::KeyRole), "date-range-day:2024-06-01");

    struct Case {
        int day;
        const char *mark;
        bool selectable;
    } cases[] = {{2, "none", true}, {3, "end", true},   {4, "between", true},
                 {5, "end", true},  {15, "none", true}, {16, "none", false}};
    for (const Case &c : cases) {
        const int row = rowOf(june, QDate(2024, 6, c.day));
        EXPECT_EQ(roleOf(june, row, DateRangeMonth::MarkRole), c.mark) << c.day;
        EXPECT_EQ(june.data(june.index(row), DateRangeMonth::SelectableRole).toBool(), c.selectable) << c.day;
    }

    // A day after today does nothing when clicked.
    picker.rightMonth()->tap(rowOf(june, QDate(2024, 6, 20)));
    EXPECT_EQ(picker.fromText(), "03/06/2024");
    // With only a start, the start alone is marked.
    picker.rightMonth()->tap(rowOf(june, QDate(2024, 6, 10)));
    EXPECT_EQ(roleOf(june, rowOf(june, QDate(2024, 6, 10)), DateRangeMonth::MarkRole), "end");
    EXPECT_EQ(roleOf(june, rowOf(june, QDate(2024, 6, 4)), DateRangeMonth::MarkRole), "none");
}

TEST(DateRangePickerTest, ClickingDaysSetsTheStartThenTheEnd)
{
    const QDate march5(2024, 3, 5);
    const QDate march10(2024, 3, 10);
    DateRangePicker picker;
    picker.open(std::nullopt, std::nullopt, kToday);

    picker.tapDay(march10);
    EXPECT_TRUE(picker.awaitingEnd());
    picker.tapDay(march5);
    EXPECT_EQ(picker.fromText(), "05/03/2024") << "an earlier day starts again";
    EXPECT_EQ(picker.toText(), "");
    EXPECT_TRUE(picker.awaitingEnd());
    EXPECT_FALSE(picker.canApply());

    picker.tapDay(march10);
    EXPECT_EQ(picker.fromText(), "05/03/2024");
    EXPECT_EQ(picker.toText(), "10/03/2024");
    EXPECT_FALSE(picker.awaitingEnd());
    EXPECT_TRUE(picker.canApply());
    EXPECT_EQ(picker.start(), march5);
    EXPECT_EQ(picker.end(), march10);

    // The next click starts a new range.
    picker.tapDay(march10);
    EXPECT_EQ(picker.fromText(), "10/03/2024");
    EXPECT_EQ(picker.toText(), "");
}

TEST(DateRangePickerTest, PresetsFillBothFields)
{
    struct Case {
        const char *preset;
        QDate today;
        QString from;
        QString to;
    } cases[] = {
        {"this-year", kToday, "01/01/2024", "15/06/2024"},
        {"last-12-months", kToday, "15/06/2023", "15/06/2024"},
        {"last-12-months", QDate(2024, 2, 29), "01/03/2023", "29/02/2024"},
        {"last-12-months", QDate(2024, 3, 31), "31/03/2023", "31/03/2024"},
    };
    for (const Case &c : cases) {
        DateRangePicker picker;
        picker.open(std::nullopt, std::nullopt, c.today);
        picker.choosePreset(QString::fromLatin1(c.preset));
        EXPECT_EQ(picker.fromText(), c.from) << c.preset;
        EXPECT_EQ(picker.toText(), c.to) << c.preset;
        EXPECT_TRUE(picker.canApply());
    }
}

TEST(DateRangePickerTest, MonthsStayBetweenJanuary2000AndToday)
{
    struct Case {
        const char *what;
        std::optional<QDate> start;
        std::optional<QDate> end;
        QDate rightMonth;
        bool earlier;
        bool later;
    } cases[] = {
        {"no range shows today's month", std::nullopt, std::nullopt, QDate(2024, 6, 1), true, false},
        {"the end's month", QDate(2023, 1, 4), QDate(2023, 3, 9), QDate(2023, 3, 1), true, true},
        {"the start's month without an end", QDate(2023, 1, 4), std::nullopt, QDate(2023, 1, 1), true, true},
        {"an end after today shows today's month", QDate(2024, 1, 1), QDate(2031, 5, 1), QDate(2024, 6, 1),
         true, false},
        {"January 2000 on the left", QDate(2000, 1, 3), std::nullopt, QDate(2000, 2, 1), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DateRangePicker picker;
        picker.open(c.start, c.end, kToday);
        EXPECT_EQ(picker.shownMonth(), c.rightMonth);
        EXPECT_EQ(picker.canGoEarlier(), c.earlier);
        EXPECT_EQ(picker.canGoLater(), c.later);
    }

    DateRangePicker picker;
    picker.open(QDate(2000, 3, 1), std::nullopt, kToday);
    picker.showEarlierMonths();
    picker.showEarlierMonths();
    EXPECT_EQ(picker.shownMonth(), QDate(2000, 2, 1)) << "no further back than February on the right";
    EXPECT_EQ(picker.leftMonth()->month(), QDate(2000, 1, 1));
    picker.showLaterMonths();
    EXPECT_EQ(picker.rightMonth()->month(), QDate(2000, 3, 1));
}

TEST(DateRangePickerTest, TypingChecksBothFieldsAndMovesTheCalendar)
{
    DateRangePicker picker;
    picker.open(std::nullopt, std::nullopt, kToday);
    QSignalSpy changed(&picker, &DateRangePicker::changed);

    QVariantMap answer = picker.edit(DateRangePicker::From, "10032024", 8);
    EXPECT_EQ(picker.fromText(), "10/03/2024");
    EXPECT_EQ(answer.value("cursor").toInt(), 10);
    EXPECT_EQ(answer.value("selectionStart"), answer.value("selectionEnd")) << "nothing to select";
    EXPECT_EQ(picker.shownMonth(), QDate(2024, 3, 1)) << "the calendar follows a complete From";

    picker.edit(DateRangePicker::To, "01022024", 8);
    EXPECT_EQ(picker.toError(), "Before the From date");
    EXPECT_EQ(picker.fromError(), "");
    EXPECT_FALSE(picker.canApply());
    EXPECT_EQ(picker.shownMonth(), QDate(2024, 2, 1)) << "To wins over From";

    answer = picker.edit(DateRangePicker::To, "31/04/2024", 10);
    EXPECT_EQ(picker.toError(), "April has 30 days") << "its own problem comes first";
    EXPECT_EQ(answer.value("selectionStart").toInt(), 0);
    EXPECT_EQ(answer.value("selectionEnd").toInt(), 2);
    EXPECT_EQ(picker.shownMonth(), QDate(2024, 3, 1)) << "a To that does not parse gives way to From";

    // A refused keystroke still tells the view, which shows what was typed.
    const int before = int(changed.size());
    picker.edit(DateRangePicker::From, "10/03/20245", 11);
    EXPECT_EQ(picker.fromText(), "10/03/2024");
    EXPECT_GT(changed.size(), before);

    // A date with other separators is written in full when the field is left.
    picker.edit(DateRangePicker::To, "5-5-2024", 8);
    EXPECT_EQ(picker.toText(), "05/05/2024");
    EXPECT_TRUE(picker.canApply());
}

TEST(DateRangePickerTest, OpeningWithDaysFromQmlKeepsTheirDays)
{
    DateRangePicker picker;
    // A QDate read in QML arrives as UTC midnight, a Date made in QML as local midnight.
    picker.open(QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC)),
                QVariant(QDate(2024, 3, 9).startOfDay()), QDateTime(kToday, QTime(18, 0)));
    EXPECT_EQ(picker.fromText(), "05/03/2024");
    EXPECT_EQ(picker.toText(), "09/03/2024");
    picker.open(QVariant(), QVariant(), QDateTime(kToday, QTime(18, 0)));
    EXPECT_EQ(picker.fromText(), "");
    EXPECT_EQ(picker.startForQml(), QDateTime());
}

// Keys typed one at a time the way a text field applies them: a key replaces the
// selection the picker asked for.
TEST(DateRangePickerTest, AFourDigitYearIsTypedThroughItsTwoDigitStart)
{
    DateRangePicker picker;
    picker.open(std::nullopt, std::nullopt, kToday);
    int selectionStart = 0;
    int selectionEnd = 0;
    for (const QChar key : QStringLiteral("31042024")) {
        QString text = picker.fromText();
        text.replace(selectionStart, selectionEnd - selectionStart, key);
        const QVariantMap answer = picker.edit(DateRangePicker::From, text, selectionStart + 1);
        selectionStart = answer.value("selectionStart").toInt();
        selectionEnd = answer.value("selectionEnd").toInt();
        if (selectionStart == selectionEnd)
            selectionStart = selectionEnd = answer.value("cursor").toInt();
    }
    EXPECT_EQ(picker.fromText(), "31/04/2024");
    EXPECT_EQ(picker.fromError(), "April has 30 days");
    EXPECT_EQ(selectionStart, 0) << "the day is selected once the year is whole";
    EXPECT_EQ(selectionEnd, 2);
}
