#include "providers/active_range_text.h"
#include "support/qt_print.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(ActiveRangeTextTest, ShowsTheDaysThatAreSet)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate march5(2024, 3, 5);
    const QDate april5(2024, 4, 5);
    struct Case {
        std::optional<QDate> start;
        std::optional<QDate> end;
        QString text;
    } cases[] = {
        {march5, april5, "Showing 3/5/2024 \u2013 4/5/2024"},
        {march5, std::nullopt, "Showing 3/5/2024"},
        {std::nullopt, april5, "Showing 4/5/2024"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ActiveRangeText::words(c.start, c.end), c.text);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ActiveRangeText::words(march5, april5), "Showing 5.3.2024 \u2013 5.4.2024");
    QLocale::setDefault(QLocale::c());
}
