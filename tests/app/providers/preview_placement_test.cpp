// The preview panel's size and position: the default, moves that keep it reachable,
// resizes within limits, and the last of them remembered for the next panel.
#include "providers/preview_placement.h"

#include <gtest/gtest.h>

namespace {

class PreviewPlacementTest : public ::testing::Test {
protected:
    void SetUp() override { PreviewPlacement::forget(); }
    void TearDown() override { PreviewPlacement::forget(); }
    PreviewPlacement placement;
};

TEST_F(PreviewPlacementTest, DefaultIsCentredAndSizedByTheWindow)
{
    EXPECT_EQ(placement.initial(1000, 800), QRectF(240, 88, 520, 624));
    // Wide windows count as 1,400 for the width.
    EXPECT_EQ(placement.initial(2000, 1000).width(), 1400 * 0.52);
}

TEST_F(PreviewPlacementTest, MovesKeepTheTitleBarReachable)
{
    const QRectF panel(100, 100, 500, 400);
    struct Case {
        const char *name;
        qreal dx, dy;
        QPointF at;
    };
    const Case cases[] = {
        {"free", 50, -20, {150, 80}},
        {"far right: 120 px stay inside", 5000, 0, {1000 - 120, 100}},
        {"far left: 120 px stay inside", -5000, 0, {-500 + 120, 100}},
        {"above the top", 0, -500, {100, 0}},
        {"below: the title bar stays", 0, 5000, {100, 800 - 44}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placement.moved(panel, c.dx, c.dy, 1000, 800), QRectF(c.at, panel.size())) << c.name;
}

TEST_F(PreviewPlacementTest, ResizesStayWithinLimits)
{
    const QRectF panel(100, 100, 500, 400);
    struct Case {
        const char *name;
        QRectF from;
        qreal dx, dy;
        QSizeF size;
    };
    const Case cases[] = {
        {"free", panel, 40, 30, {540, 430}},
        {"not below 360 x 260", panel, -1000, -1000, {360, 260}},
        {"not past the window", panel, 5000, 5000, {900, 700}},
        {"little room left: the minimum wins", QRectF(900, 700, 400, 300), 10, 10, {360, 260}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placement.resized(c.from, c.dx, c.dy, 1000, 800), QRectF(c.from.topLeft(), c.size)) << c.name;
}

TEST_F(PreviewPlacementTest, TheNextPanelOpensWhereTheLastWasLeft)
{
    placement.moved(QRectF(100, 100, 500, 400), 30, 40, 1000, 800);
    EXPECT_EQ(placement.initial(1000, 800).topLeft(), QPointF(130, 140));
    placement.resized(QRectF(130, 140, 500, 400), 20, 10, 1000, 800);
    EXPECT_EQ(PreviewPlacement().initial(1200, 900), QRectF(130, 140, 520, 410));
}

} // namespace
