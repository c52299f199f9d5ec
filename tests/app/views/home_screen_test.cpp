// The home screen on a small library: the sidebar lists the conversations, and
// choosing one by click or by keyboard shows its messages as bubbles.
#include "app/providers/provider_support.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "support/chat_db_fixture.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Generated with the QML module of the core library.
void qml_register_types_Larkvault();

namespace {

QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

class HomeScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qml_register_types_Larkvault(); }

    // The root view over the fixture's library, shown and ready for input.
    void show()
    {
        state = std::make_unique<AppState>(DatabaseService(fixture.databasePath()), true, false, &contacts,
                                           FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr), idleIndexing);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        state->serveTo(view.engine());
        view.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(state.get())}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1000, 700);
        view.setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QQuickItem *item(const QString &objectName) { return findItem(view.rootObject(), objectName); }
    void click(const QString &objectName)
    {
        QQuickItem *target = item(objectName);
        ASSERT_TRUE(target) << objectName.toStdString();
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    bool shown(const QString &objectName)
    {
        QQuickItem *found = item(objectName);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }

    // A frame of the window, for looking at the screen by hand.
    void saveFrameIfAsked()
    {
        const QString path = qEnvironmentVariable("LVT_VIEW_TEST_SCREENSHOT");
        if (!path.isEmpty())
            view.grabWindow().save(path);
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    QQuickView view;
};

TEST_F(HomeScreenTest, ChoosingAConversationShowsItsMessages)
{
    const QDateTime day(QDate(2024, 3, 5), QTime(9, 30));
    const qint64 ann = fixture.addHandle("ann@example.com");
    const qint64 bob = fixture.addHandle("+15550001111", "SMS");
    const qint64 annHello = fixture.addMessage(MessageSpec().text("Hello there").from(ann).at(day));
    const qint64 annReply = fixture.addMessage(MessageSpec().text("Hi Ann").fromMe().at(day.addSecs(60)));
    const qint64 annEdited = fixture.addMessage(
        MessageSpec().from(ann).at(day.addDays(1)).edited({"frist", "first"}, appleNanos(day.addDays(1))));
    const qint64 bobOnly = fixture.addMessage(MessageSpec().text("From Bob").from(bob).at(day.addDays(-3)));
    const qint64 annChat = fixture.addChat("ann@example.com", {ann});
    const qint64 bobChat = fixture.addChat("+15550001111", {bob}, std::nullopt, "SMS");
    for (const qint64 message : {annHello, annReply, annEdited})
        fixture.addMessageToChat(annChat, message);
    fixture.addMessageToChat(bobChat, bobOnly);
    // The oldest conversation, so the last in the list: a group with a sender per message.
    const qint64 trip = fixture.addChat("chat42", {ann, bob}, QStringLiteral("Trip"));
    const qint64 bobInGroup = fixture.addMessage(MessageSpec().text("Tickets?").from(bob).at(day.addDays(-9)));
    const qint64 annUnsent =
        fixture.addMessage(MessageSpec().from(ann).at(day.addDays(-8)).unsent(appleNanos(day.addDays(-8))));
    for (const qint64 message : {bobInGroup, annUnsent})
        fixture.addMessageToChat(trip, message);
    ASSERT_NO_FATAL_FAILURE(show());

    ASSERT_TRUE(eventually([&] { return shown(UiKeys::conversationTile("ann@example.com")); }));
    ASSERT_TRUE(shown(UiKeys::conversationTile("+15550001111")));
    EXPECT_FALSE(shown(UiKeys::conversationsEmpty));
    EXPECT_TRUE(shown(UiKeys::selectConversation));

    ASSERT_NO_FATAL_FAILURE(click(UiKeys::conversationTile("ann@example.com")));
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::messageBubble(annEdited)); }));
    EXPECT_EQ(state->conversations()->selectedId(), "ann@example.com");
    EXPECT_TRUE(shown(UiKeys::messageBubble(annHello)));
    EXPECT_TRUE(shown(UiKeys::messageBubble(annReply)));
    EXPECT_FALSE(item(UiKeys::messageBubble(bobOnly)));
    EXPECT_EQ(item(UiKeys::chatHeaderTitle)->property("text").toString(), "ann@example.com");
    // Sent on the right, received on the left.
    const auto centreX = [&](qint64 rowId) {
        QQuickItem *bubble = item(UiKeys::messageBubble(rowId));
        QQuickItem *box = findItem(bubble, UiKeys::bubbleBox);
        return box->mapToScene(QPointF(box->width() / 2, 0)).x();
    };
    EXPECT_GT(centreX(annReply), centreX(annHello));
    EXPECT_FALSE(shown(UiKeys::selectConversation));

    // The keyboard moves on from the clicked row and opens the next one.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::messageBubble(bobOnly)); }));
    EXPECT_EQ(state->conversations()->selectedId(), "+15550001111");
    EXPECT_FALSE(item(UiKeys::messageBubble(annHello)));

    // In a group each received bubble names its own sender.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::messageBubble(bobInGroup)); }));
    EXPECT_EQ(item(UiKeys::chatHeaderTitle)->property("text").toString(), "Trip");
    const auto senderOf = [&](qint64 rowId) {
        return findItem(item(UiKeys::messageBubble(rowId)), UiKeys::bubbleSender)
            ->property("text")
            .toString();
    };
    EXPECT_EQ(senderOf(bobInGroup), "+15550001111");
    EXPECT_EQ(senderOf(annUnsent), "ann@example.com");
    saveFrameIfAsked();
}

TEST_F(HomeScreenTest, ScrollingToTheEndLoadsTheNextPage)
{
    const qint64 ann = fixture.addHandle("ann@example.com");
    const qint64 chat = fixture.addChat("ann@example.com", {ann});
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    const int total = MessageListProvider::kPageSize + 30;
    for (int i = 0; i < total; ++i)
        fixture.addMessageToChat(chat, fixture.addMessage(MessageSpec()
                                                              .text(QStringLiteral("Message %1").arg(i))
                                                              .from(ann)
                                                              .at(start.addSecs(i * 600))));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::conversationTile("ann@example.com")); }));
    ASSERT_NO_FATAL_FAILURE(click(UiKeys::conversationTile("ann@example.com")));
    MessageListProvider *messages = state->messages();
    ASSERT_TRUE(eventually([&] { return messages->count() > 0 && !messages->isLoading(); }));
    ASSERT_EQ(messages->count(), MessageListProvider::kPageSize) << "the first page alone is loaded";

    QMetaObject::invokeMethod(item(UiKeys::messageList), "positionViewAtEnd");
    ASSERT_TRUE(eventually([&] { return messages->count() == total; }));
    EXPECT_FALSE(messages->hasMore());
}

TEST_F(HomeScreenTest, AnEmptyLibrarySaysSoInBothPanes)
{
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(eventually([&] { return shown(UiKeys::conversationsEmpty); }));
    EXPECT_EQ(item(UiKeys::conversationsEmpty)->property("text").toString(), "No conversations found");
    EXPECT_FALSE(state->conversations()->isLoading());
    EXPECT_TRUE(shown(UiKeys::selectConversation));
}

} // namespace
