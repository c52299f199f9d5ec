// The date-range popover hosted the way the search field hosts it: typed dates, day
// clicks, presets, Apply and Clear, and the keyboard, on a fixed "today".
#include "quick_test_window.h"
#include "shell/ui_keys.h"

#include <QDateTime>
#include <QLocale>

namespace {

constexpr char kScene[] = R"(
import QtQuick
import Larkvault
Item {
    property var openStart
    property var openEnd
    property var appliedStart
    property var appliedEnd
    property int applies: 0
    property int clears: 0
    property alias popover: popover
    DateRangePopover {
        id: popover
        x: 20
        y: 20
        start: openStart
        end: openEnd
        today: new Date(2024, 5, 15, 18, 30)
        onApplied: (first, last) => { appliedStart = first; appliedEnd = last; applies += 1 }
        onCleared: clears += 1
    }
    function appliedDays() {
        return appliedStart.getFullYear() + "-" + (appliedStart.getMonth() + 1) + "-" + appliedStart.getDate()
            + " " + appliedEnd.getFullYear() + "-" + (appliedEnd.getMonth() + 1) + "-" + appliedEnd.getDate()
    }
}
)";

class DateRangePopoverTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Shows the scene and opens the popover on that range (JS dates, or undefined).
    void open(const QVariant &start = {}, const QVariant &end = {})
    {
        ASSERT_NO_FATAL_FAILURE(window.show(kScene, {{"openStart", start}, {"openEnd", end}}));
        QMetaObject::invokeMethod(popover(), "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.shown(UiKeys::dateRangeApply); }));
    }
    QObject *popover() const { return window.root()->property("popover").value<QObject *>(); }
    bool isOpen() const { return popover()->property("opened").toBool(); }
    int applies() const { return window.root()->property("applies").toInt(); }
    int clears() const { return window.root()->property("clears").toInt(); }
    QString appliedDays() const
    {
        QVariant days;
        QMetaObject::invokeMethod(window.root(), "appliedDays", Q_RETURN_ARG(QVariant, days));
        return days.toString();
    }
    QString day(int year, int month, int day) const { return UiKeys::dateRangeDay(QDate(year, month, day)); }

    QuickTestWindow window;
};

TEST_F(DateRangePopoverTest, TypedDatesAreShapedCheckedAndAppliedWithEnter)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(window.focusedKey(), UiKeys::dateRangeFrom) << "typing starts in From";
    window.saveFrameIfAsked("date-range-empty");
    EXPECT_EQ(window.item(UiKeys::dateRangeFrom)->property("placeholderText").toString(), "dd/mm/yyyy");
    EXPECT_TRUE(window.item(day(2024, 6, 15))) << "today's month on the right";
    EXPECT_FALSE(window.enabled(day(2024, 6, 16))) << "tomorrow cannot be chosen";
    EXPECT_FALSE(window.enabled(UiKeys::dateRangeApply));

    window.type("3104");
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "31/04/");
    window.type("2024");
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "31/04/2024");
    QQuickItem *from = window.item(UiKeys::dateRangeFrom);
    EXPECT_EQ(from->property("selectedText").toString(), "31") << "the wrong day is selected";
    EXPECT_FALSE(window.item(day(2024, 4, 30))) << "the calendar waits for a real date";
    window.type("10");
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "10/04/2024") << "the next keys replace the day";
    EXPECT_TRUE(window.shown(day(2024, 4, 10))) << "the calendar goes to the typed month";

    // Enter with no end yet moves on to To.
    window.press(Qt::Key_Return);
    EXPECT_EQ(window.focusedKey(), UiKeys::dateRangeTo);
    EXPECT_TRUE(isOpen());
    window.type("01042024");
    EXPECT_FALSE(window.enabled(UiKeys::dateRangeApply)) << "an end before the start";
    window.press(Qt::Key_Return);
    EXPECT_EQ(applies(), 0);
    EXPECT_TRUE(isOpen());

    // Backspace over the whole date, then a later one.
    for (int i = 0; i < 10; ++i)
        window.press(Qt::Key_Backspace);
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "");
    window.type("5-5-24");
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "05/05/24");
    EXPECT_TRUE(window.enabled(UiKeys::dateRangeApply));
    window.press(Qt::Key_Tab);
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "05/05/2024") << "written in full on leaving";
    window.click(UiKeys::dateRangeTo);
    window.press(Qt::Key_Return);
    EXPECT_EQ(applies(), 1);
    EXPECT_EQ(appliedDays(), "2024-4-10 2024-5-5");
    EXPECT_FALSE(isOpen()) << "applying closes the popover";
    window.saveFrameIfAsked("date-range-typed");
}

TEST_F(DateRangePopoverTest, ProblemsAreShownUnderTheirField)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The error line is the label after the field in its column.
    const auto errorUnder = [&](const QString &key) {
        QQuickItem *column = window.item(key)->parentItem();
        const QList<QQuickItem *> parts = column->childItems();
        return parts.last()->property("text").toString();
    };
    struct Case {
        QString key;
        QString typed;
        QString error;
    } cases[] = {
        {UiKeys::dateRangeFrom, "29022023", "February 2023 has 28 days"},
        {UiKeys::dateRangeFrom, "01011999", "Dates start at 2000"},
        {UiKeys::dateRangeFrom, "16062024", "That day has not happened yet"},
        {UiKeys::dateRangeFrom, "10032024", ""},
        {UiKeys::dateRangeTo, "01032024", "Before the From date"},
        {UiKeys::dateRangeTo, "0503", ""},
    };
    for (const Case &c : cases) {
        window.click(c.key);
        window.press(Qt::Key_A, Qt::ControlModifier);
        window.press(Qt::Key_Backspace);
        window.type(c.typed);
        EXPECT_EQ(errorUnder(c.key), c.error) << c.typed.toStdString();
    }
    window.saveFrameIfAsked("date-range-problem");
    EXPECT_FALSE(window.enabled(UiKeys::dateRangeApply)) << "an incomplete end";
}

TEST_F(DateRangePopoverTest, ClickedDaysMakeTheRangeAndApplyCloses)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_FALSE(window.enabled(UiKeys::dateRangeNextMonth)) << "today's month is on the right";
    window.click(day(2024, 6, 20));
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "") << "a day after today does nothing";
    window.click(UiKeys::dateRangePrevMonth);
    ASSERT_TRUE(window.shown(day(2024, 4, 1))) << "April on the left";

    window.click(day(2024, 5, 10));
    window.click(day(2024, 5, 5));
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "05/05/2024") << "an earlier day starts again";
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "");
    window.click(day(2024, 5, 10));
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "10/05/2024");

    window.click(UiKeys::dateRangeNextMonth);
    EXPECT_FALSE(window.enabled(UiKeys::dateRangeNextMonth));
    window.saveFrameIfAsked("date-range-popover");
    window.click(UiKeys::dateRangeApply);
    EXPECT_EQ(appliedDays(), "2024-5-5 2024-5-10");
    EXPECT_FALSE(isOpen());
}

TEST_F(DateRangePopoverTest, PresetsFillTheFieldsAndAllTimeClears)
{
    ASSERT_NO_FATAL_FAILURE(open());
    window.click(UiKeys::dateRangePreset("this-year"));
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "01/01/2024");
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "15/06/2024");
    window.click(UiKeys::dateRangePreset("last-12-months"));
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "15/06/2023");
    EXPECT_TRUE(isOpen()) << "presets only fill the fields";
    EXPECT_EQ(applies(), 0);

    window.click(UiKeys::dateRangePreset("all-time"));
    EXPECT_EQ(clears(), 1);
    EXPECT_EQ(applies(), 0);
    EXPECT_FALSE(isOpen());
}

TEST_F(DateRangePopoverTest, OpensOnTheGivenRangeAndEscapeOrClearLeaveIt)
{
    const QVariant start = QDateTime(QDate(2023, 1, 4), QTime(0, 0));
    const QVariant end = QDateTime(QDate(2023, 3, 9), QTime(0, 0));
    ASSERT_NO_FATAL_FAILURE(open(start, end));
    EXPECT_EQ(window.text(UiKeys::dateRangeFrom), "04/01/2023");
    EXPECT_EQ(window.text(UiKeys::dateRangeTo), "09/03/2023");
    EXPECT_TRUE(window.shown(day(2023, 3, 9))) << "the end's month on the right";
    EXPECT_TRUE(window.shown(day(2023, 2, 1)));
    EXPECT_TRUE(window.enabled(UiKeys::dateRangeApply));

    // Tab runs from the fields through the presets to the month buttons and Apply.
    const QString order[] = {UiKeys::dateRangeTo,
                             UiKeys::dateRangePreset("all-time"),
                             UiKeys::dateRangePreset("this-year"),
                             UiKeys::dateRangePreset("last-12-months"),
                             UiKeys::dateRangePrevMonth,
                             UiKeys::dateRangeNextMonth,
                             UiKeys::dateRangeClear,
                             UiKeys::dateRangeApply};
    for (const QString &key : order) {
        window.press(Qt::Key_Tab);
        EXPECT_EQ(window.focusedKey(), key);
    }
    EXPECT_TRUE(window.shown(UiKeys::dateRangePopover));
    window.press(Qt::Key_Escape);
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(window.shown(UiKeys::dateRangePopover));
    EXPECT_EQ(applies(), 0);
    EXPECT_EQ(clears(), 0);

    QMetaObject::invokeMethod(popover(), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return isOpen(); }));
    window.click(UiKeys::dateRangeClear);
    EXPECT_EQ(clears(), 1);
    EXPECT_FALSE(isOpen());
}

} // namespace
