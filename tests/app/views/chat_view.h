#pragma once

// The window over a fixture library for the chat pane's view tests: a conversation
// opened as the sidebar opens it, and where its bubbles sit on screen.

#include "app/providers/provider_support.h"
#include "root_view.h"
#include "services/library/contact_lookup_service.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QIcon>
#include <QLocale>

class ChatViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QIcon::setThemeName(QStringLiteral("breeze"));
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    }
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void show()
    {
        state = std::make_unique<AppState>(DatabaseService(fixture.databasePath()), true, false, &contacts,
                                           FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr),
                                           idleIndexing);
        ASSERT_NO_FATAL_FAILURE(root.show(state.get()));
        ASSERT_TRUE(eventually([this] { return !state->conversations()->isLoading(); }));
    }

    // A frame of the window, for looking at the screen by hand.
    void saveFrameIfAsked(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LVT_VIEW_TEST_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            root.view.grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    MessageListProvider *messages() { return state->messages(); }
    bool settled()
    {
        return !messages()->isLoading() && !messages()->isLoadingMore() && !messages()->isLoadingNewer();
    }
    // The conversation with its messages shown and placed.
    void open(const QString &key, std::optional<qint64> at = std::nullopt)
    {
        if (at)
            messages()->openAt(key, *at, {}, false, {}, state->search()->query());
        else
            messages()->loadMessages(key, {}, false, {});
        ASSERT_TRUE(eventually([this] {
            return settled() && messages()->count() > 0 && list()->property("placed").toBool();
        }));
    }

    QQuickItem *list() { return root.item(UiKeys::messageList); }
    QQuickItem *bubble(qint64 rowId) { return root.item(UiKeys::messageBubble(rowId)); }
    QQuickItem *inBubble(qint64 rowId, const QString &key) { return root.find(bubble(rowId), key); }
    // The list scrolled so that the message's bubble is in sight.
    void bringIntoView(qint64 rowId)
    {
        QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, messages()->model()->rowFor(rowId)),
                                  Q_ARG(int, 1 /* ListView.Center */));
        ASSERT_TRUE(eventually([&] { return onScreen(rowId); })) << rowId;
    }
    double sceneY(QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); }
    // Wholly or partly inside the list's viewport.
    bool onScreen(qint64 rowId)
    {
        QQuickItem *found = bubble(rowId);
        if (!found || !found->isVisible())
            return false;
        const double top = sceneY(found);
        return top + found->height() > sceneY(list()) && top < sceneY(list()) + list()->height();
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    RootView root;
};
