// The match bar over a conversation with search hits: its label, the step buttons, the
// Find Next / Find Previous shortcuts and menu commands, and the order switch.
#include "chat_view.h"

#include "providers/search_provider.h"

namespace {

class MatchBarTest : public ChatViewTest {
protected:
    // Ann's conversation: `hits` messages that say "plan" among others; Bob's, older: `elsewhere`.
    void makeLibrary(int hits, int elsewhere)
    {
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 bob = fixture.addHandle("bob@example.com");
        const qint64 annChat = fixture.addChat("ann@example.com", {ann});
        const qint64 bobChat = fixture.addChat("bob@example.com", {bob});
        QDateTime when(QDate(2024, 3, 5), QTime(9, 0));
        for (int i = 0; i < hits * 2; ++i) {
            when = when.addSecs(3600);
            const bool hit = i % 2 == 1;
            const qint64 rowId = fixture.addMessage(
                MessageSpec().text(hit ? QStringLiteral("the plan %1").arg(i) : QStringLiteral("chat %1").arg(i))
                    .from(ann)
                    .at(when));
            fixture.addMessageToChat(annChat, rowId);
            if (hit)
                annHits.prepend(rowId); // newest first
        }
        for (int i = 0; i < elsewhere; ++i)
            fixture.addMessageToChat(bobChat, fixture.addMessage(MessageSpec()
                                                                     .text(QStringLiteral("plan %1").arg(i))
                                                                     .from(bob)
                                                                     .at(QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(60 * i))));
    }
    void searchFor(const QString &text)
    {
        state->search()->search(text);
        ASSERT_TRUE(eventually([&] { return !state->search()->isSearching() && state->search()->query() == text; }));
    }
    // After a step: the conversation reopened at the focused hit.
    void waitFocused(qint64 rowId)
    {
        ASSERT_TRUE(eventually([&] {
            return settled() && messages()->focusRowId() == rowId && root.shown(UiKeys::matchBar)
                   && list()->property("placed").toBool();
        }));
    }
    bool enabled(const QString &key) { return root.item(key) && root.item(key)->isEnabled(); }
    FindMenuAction *find() { return state->findMenu(); }

    QList<qint64> annHits; // newest first
};

TEST_F(MatchBarTest, StepsThroughTheHitsByButtonShortcutAndOrder)
{
    makeLibrary(3, 1);
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_FALSE(find()->hasNext()) << "nothing to find without a conversation";
    EXPECT_FALSE(find()->hasPrevious());
    ASSERT_NO_FATAL_FAILURE(searchFor("plan"));
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com"));

    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::matchBar); }));
    EXPECT_EQ(root.text(UiKeys::matchBar), "3 matches in this conversation");
    EXPECT_TRUE(eventually([&] { return find()->hasNext() && find()->hasPrevious(); }));
    EXPECT_EQ(root.item(UiKeys::matchNext)->property("text").toString(), "Next match (Ctrl+G)");
    EXPECT_EQ(root.item(UiKeys::matchPrevious)->property("text").toString(), "Previous match (Ctrl+Shift+G)");

    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::matchNext));
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(0)));
    EXPECT_EQ(root.text(UiKeys::matchBar), "Match 1 of 3 in this conversation");
    EXPECT_FALSE(enabled(UiKeys::matchPrevious));
    EXPECT_TRUE(enabled(UiKeys::matchNext));
    EXPECT_TRUE(eventually([&] { return !find()->hasPrevious() && find()->hasNext(); }));
    EXPECT_TRUE(onScreen(annHits.at(0)));
    EXPECT_EQ(messages()->highlightQuery(), "plan");
    EXPECT_EQ(state->search()->openedResultRowIdValue(), QVariant(annHits.at(0)));

    QTest::keyClick(&root.view, Qt::Key_G, Qt::ControlModifier);
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(1)));
    EXPECT_EQ(root.text(UiKeys::matchBar), "Match 2 of 3 in this conversation");
    QTest::keyClick(&root.view, Qt::Key_G, Qt::ControlModifier);
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(2)));
    EXPECT_EQ(root.text(UiKeys::matchBar), "Match 3 of 3 in this conversation");
    EXPECT_FALSE(enabled(UiKeys::matchNext)) << "the last hit";
    EXPECT_TRUE(eventually([&] { return !find()->hasNext() && find()->hasPrevious(); }));

    QTest::keyClick(&root.view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(1)));
    EXPECT_EQ(root.text(UiKeys::matchBar), "Match 2 of 3 in this conversation");
    find()->triggerPrevious(); // Edit › Find › Find Previous
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(0)));
    // From the keyboard: Enter on the focused button steps too.
    root.item(UiKeys::matchNext)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&root.view, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(1)));
    find()->triggerPrevious();
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(0)));

    // Oldest first: the same hit, now the last of the three, still focused and in view.
    ASSERT_NO_FATAL_FAILURE(root.click(UiKeys::sortToggle));
    ASSERT_TRUE(eventually([&] { return !messages()->newestFirst(); }));
    ASSERT_NO_FATAL_FAILURE(waitFocused(annHits.at(0)));
    EXPECT_EQ(root.text(UiKeys::matchBar), "Match 3 of 3 in this conversation");
    EXPECT_TRUE(onScreen(annHits.at(0)));
    EXPECT_FALSE(enabled(UiKeys::matchNext));
    EXPECT_TRUE(enabled(UiKeys::matchPrevious));
}

TEST_F(MatchBarTest, TheBarFollowsTheConversationAndTheSearch)
{
    makeLibrary(2, 1);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(searchFor("plan"));
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com"));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::matchBar) && find()->hasNext(); }));

    ASSERT_NO_FATAL_FAILURE(open("bob@example.com"));
    EXPECT_TRUE(root.shown(UiKeys::matchBar)) << "Bob's conversation has its own hit";
    state->search()->clear();
    EXPECT_TRUE(eventually([&] { return !root.shown(UiKeys::matchBar); }));
    EXPECT_TRUE(eventually([&] { return !find()->hasNext() && !find()->hasPrevious(); }));
}

TEST_F(MatchBarTest, WhileMoreHitsMayExistTheCountIsALowerBound)
{
    makeLibrary(7, SearchProvider::kResultCap);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(searchFor("plan"));
    ASSERT_TRUE(state->search()->resultsCapped());
    ASSERT_NO_FATAL_FAILURE(open("ann@example.com", annHits.at(1)));
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::matchBar); }));
    EXPECT_EQ(root.text(UiKeys::matchBar), "Match 2 of at least 7 in this conversation");
}

} // namespace
