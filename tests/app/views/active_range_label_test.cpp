// The open conversation's header says which days its messages are limited to.
#include "app/providers/provider_support.h"
#include "quick_test_window.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QLocale>

namespace {

TEST(ActiveRangeLabelTest, TheChatHeaderShowsTheRangeOfTheOpenConversation)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ChatDbFixture fixture;
    const qint64 ann = fixture.addHandle("ann@example.com");
    const qint64 chat = fixture.addChat("ann@example.com", {ann});
    fixture.addMessageToChat(chat, fixture.addMessage(MessageSpec().text("Hello").from(ann).at(
                                       QDateTime(QDate(2024, 3, 6), QTime(9, 0)))));
    ContactLookupService contacts;
    AppState state(DatabaseService(fixture.databasePath()), true, false, &contacts, FolderGrant(nullptr),
                   std::make_shared<EmojiImages>(nullptr), idleIndexing);
    QuickTestWindow window;
    state.serveTo(window.view.engine());
    ASSERT_NO_FATAL_FAILURE(
        window.show("import Larkvault\nMain {}", {{"appState", QVariant::fromValue(&state)}}));
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::conversationTile("ann@example.com")); }));
    window.click(UiKeys::conversationTile("ann@example.com"));
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::chatHeaderTitle); }));
    EXPECT_FALSE(window.shown(UiKeys::activeRangeLabel)) << "no range, no label";

    // The open conversation takes its range from the search's date filter.
    SearchProvider *search = state.search();
    search->addFilter(search->dateRangeFilter(QDate(2024, 3, 5), QDate(2024, 3, 9)));
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::activeRangeLabel); }));
    EXPECT_EQ(window.text(UiKeys::activeRangeLabel), "Showing 3/5/2024 \u2013 3/9/2024");
    window.saveFrameIfAsked("active-range-label");

    search->clearFilters();
    EXPECT_TRUE(eventually([&] { return !window.shown(UiKeys::activeRangeLabel); }));
    QLocale::setDefault(QLocale::c());
}

} // namespace
