// The message list over a 2,000-message conversation: opened at a hit in its middle, it
// shows the hit; paging in at the top leaves the bubbles on screen where they were; the
// bottom end pages the other way.
#include "chat_view.h"

namespace {

constexpr int kTotal = 2000;

class MessageListTest : public ChatViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ChatViewTest::SetUp();
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 chat = fixture.addChat("ann@example.com", {ann});
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 0; i < kTotal; ++i) {
            MessageSpec message = MessageSpec().text(QStringLiteral("Message %1").arg(i)).at(start.addSecs(i * 900));
            const qint64 rowId = fixture.addMessage(i % 3 == 0 ? message.fromMe() : message.from(ann));
            fixture.addMessageToChat(chat, rowId);
            rowIds.append(rowId);
        }
    }

    // The bubble at the top of the list's viewport.
    QQuickItem *topBubble()
    {
        QQuickItem *found = nullptr;
        const QPointF inside = list()->mapToScene(QPointF(list()->width() / 2, 40));
        QQuickItem *content = list()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *child : content->childItems()) {
            const QPointF local = child->mapFromScene(inside);
            if (child->isVisible() && child->objectName().startsWith("message-bubble:")
                && child->contains(QPointF(1, local.y())))
                found = child;
        }
        return found;
    }
    void scrollTo(double contentY) { list()->setProperty("contentY", contentY); }
    double top() { return list()->property("originY").toDouble() - list()->property("topMargin").toDouble(); }

    QList<qint64> rowIds; // oldest first
};

TEST_P(MessageListTest, OpensAtAHitAndPagesInAboveWithoutMovingWhatIsShown)
{
    const bool newestFirst = GetParam();
    // 100 positions ahead of the hit, counted from the anchor end.
    const int windowStart = (newestFirst ? kTotal - 1 - 1000 : 1000) - 100;
    ASSERT_NO_FATAL_FAILURE(show());
    messages()->setNewestFirst(newestFirst);
    const qint64 hit = rowIds.at(1000);
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com", hit));
    EXPECT_EQ(messages()->windowStart(), windowStart);
    EXPECT_EQ(messages()->focusRowId(), hit);
    EXPECT_TRUE(onScreen(hit)) << "the hit is in view";
    // The centre line sits 40 % down: the hit's row begins there.
    EXPECT_NEAR(sceneY(bubble(hit)) - sceneY(list()), 0.4 * list()->height(), 2);
    QQuickItem *centre = root.item(UiKeys::messageListCentre);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(sceneY(centre), sceneY(bubble(hit)), 1);

    // Up to near the top: a page toward the anchor end comes in above.
    scrollTo(top() + 150);
    QQuickItem *reference = topBubble();
    ASSERT_TRUE(reference);
    const QString referenceKey = reference->objectName();
    const double before = sceneY(reference);
    ASSERT_TRUE(eventually([&] { return settled() && messages()->windowStart() < windowStart; }));
    EXPECT_EQ(messages()->count(), 400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(root.item(referenceKey)) << referenceKey.toStdString();
    EXPECT_NEAR(sceneY(root.item(referenceKey)), before, 1) << "the bubble did not move";

    // Down to the end: a page away from the anchor end comes in below.
    QMetaObject::invokeMethod(list(), "positionViewAtEnd");
    ASSERT_TRUE(eventually([&] { return settled() && messages()->count() == 600; }));
    EXPECT_EQ(messages()->loadedUntil(), windowStart + 400);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, MessageListTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &order) {
                             return order.param ? "NewestFirst" : "OldestFirst";
                         });

} // namespace
