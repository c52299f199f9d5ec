#include "main_window.h"

#include <gtest/gtest.h>

namespace {

TEST(MainWindowTest, ASavedFrameBelowTheMinimumGrowsKeepingItsOrigin)
{
    struct Case {
        QRect saved;
        QRect opened;
    };
    const Case cases[] = {
        {QRect(40, 30, 800, 500), QRect(40, 30, 1050, 600)},
        {QRect(40, 30, 1200, 500), QRect(40, 30, 1200, 600)},
        {QRect(0, 0, 1300, 900), QRect(0, 0, 1300, 900)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainWindow::fitToMinimum(c.saved), c.opened) << c.saved.width() << "x" << c.saved.height();
}

TEST(MainWindowTest, TheWindowSystemIsToldTheMinimum)
{
    qputenv("XDG_DATA_HOME", "/nonexistent-larkvault-test");
    MainWindow window;
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(window.minimumSize(), QSize(1050, 600));
    EXPECT_GE(window.width(), 1050);
    EXPECT_GE(window.height(), 600);
}

} // namespace
