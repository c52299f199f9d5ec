// The chat pane's header and what sits above the list: the subtitle, the order switch
// keeping the list's place, the strip for a message that is gone, and the date range
// following the search's filter; without a conversation, the first reading of the
// attachments.
#include "chat_view.h"
#include "sidebar_view.h"

#include "providers/search_provider.h"

namespace {

class ChatPaneTest : public ChatViewTest {
protected:
    // Ann's conversation of `count` messages, one every hour from 1 March 2024.
    void makeConversation(int count)
    {
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 chat = fixture.addChat("ann@example.com", {ann});
        const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
        for (int i = 0; i < count; ++i) {
            const qint64 rowId = fixture.addMessage(
                MessageSpec().text(QStringLiteral("Message %1").arg(i)).from(ann).at(start.addSecs(i * 3600)));
            fixture.addMessageToChat(chat, rowId);
            rowIds.append(rowId);
        }
    }
    // Each time the conversation is read again from its anchor end.
    void countReloads()
    {
        QObject::connect(messages(), &MessageListProvider::changed, messages(), [this] {
            if (messages()->isLoading() && !wasLoading)
                ++reloads;
            wasLoading = messages()->isLoading();
        });
    }
    // The message on the list's centre line.
    qint64 centreRow()
    {
        QVariant rowId;
        QMetaObject::invokeMethod(list(), "centreRowId", Q_RETURN_ARG(QVariant, rowId));
        return rowId.toLongLong();
    }

    QList<qint64> rowIds; // oldest first
    int reloads = 0;
    bool wasLoading = false;
};

TEST_F(ChatPaneTest, TheSubtitleCountsTheLoadedMessages)
{
    makeConversation(230);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com"));
    // Named by its address, so the count stands alone.
    EXPECT_EQ(root.text(UiKeys::chatHeaderSubtitle), "200+ messages");
    QMetaObject::invokeMethod(list(), "positionViewAtEnd");
    ASSERT_TRUE(eventually([&] { return settled() && !messages()->hasMore(); }));
    EXPECT_EQ(root.text(UiKeys::chatHeaderSubtitle), "230 messages");
}

TEST_F(ChatPaneTest, SwitchingTheOrderKeepsTheMessageOnTheCentreLine)
{
    makeConversation(600);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com"));
    EXPECT_EQ(root.item(UiKeys::sortToggle)->property("text").toString(), "Newest first");
    // Somewhere in the middle of the first page.
    list()->setProperty("contentY", list()->property("contentY").toDouble() + 3000);
    const qint64 kept = centreRow();
    ASSERT_GT(kept, 0);

    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::sortToggle));
    ASSERT_TRUE(eventually([&] {
        return !messages()->newestFirst() && settled() && list()->property("placed").toBool();
    }));
    EXPECT_EQ(root.item(UiKeys::sortToggle)->property("text").toString(), "Oldest first");
    EXPECT_TRUE(onScreen(kept));
    EXPECT_NEAR(sceneY(bubble(kept)) - sceneY(list()), 0.4 * list()->height(), 2);
    EXPECT_EQ(messages()->focusRowId(), std::nullopt) << "kept in place, not focused";
    EXPECT_FALSE(messages()->targetMissing());
}

TEST_F(ChatPaneTest, AMessageNoLongerThereShowsTheStripAndTheAnchorEnd)
{
    makeConversation(20);
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_FALSE(root.shown(UiKeys::messageTargetMissing));
    messages()->openAt("ann@example.com", 999999, {}, false, {});
    ASSERT_TRUE(eventually([&] { return settled() && messages()->targetMissing(); }));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::messageTargetMissing); }));
    EXPECT_EQ(root.item(UiKeys::messageTargetMissing)->findChild<QQuickItem *>()->property("text").toString(),
              "That message is no longer in this conversation.");
    EXPECT_TRUE(onScreen(rowIds.constLast())) << "the newest message, at the anchor end";
}

TEST_F(ChatPaneTest, TheDateRangeFollowsTheSearchFilter)
{
    makeConversation(100); // 1 March 08:00 to 5 March 11:00
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com"));
    countReloads();
    SearchProvider *search = state->search();
    const QDate from(2024, 3, 2);
    const QDate to(2024, 3, 3);
    search->addFilter(search->dateRangeFilter(from, to));
    ASSERT_TRUE(eventually([&] { return settled() && messages()->dateFrom() == from && reloads == 1; }));
    EXPECT_EQ(messages()->dateTo(), to);
    EXPECT_EQ(messages()->count(), 48);
    EXPECT_TRUE(root.shown(UiKeys::activeRangeLabel));

    search->clearFilters();
    ASSERT_TRUE(eventually([&] { return settled() && !messages()->dateFrom() && reloads == 2; }));
    EXPECT_EQ(messages()->count(), 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads, 2) << "once per change";
}

class EmptyChatPaneTest : public SidebarViewTest {};

TEST_F(EmptyChatPaneTest, SaysWhileTheAttachmentsAreReadTheFirstTime)
{
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(shown(UiKeys::selectConversation));
    EXPECT_FALSE(shown(UiKeys::attachmentReadingNotice));

    state->attachmentIndex()->runNow();
    IndexProgress start;
    start.pending = 10000;
    indexStarted(start);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::attachmentReadingNotice); }));
    QStringList lines;
    for (QQuickItem *line : item(UiKeys::attachmentReadingNotice)->childItems())
        lines.append(line->property("text").toString());
    EXPECT_EQ(lines, QStringList({"Reading your attachments so you can search inside them.",
                                  "Reading attachments: 0 of 10,000 \u2014 search inside attachments starts "
                                  "when this finishes"}));
}

} // namespace
