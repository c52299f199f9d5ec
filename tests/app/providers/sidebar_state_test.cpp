#include "providers/sidebar_state.h"

#include "provider_support.h"
#include "providers/conversation_list_provider.h"
#include "providers/message_list_provider.h"
#include "providers/search_provider.h"
#include "services/library/contact_lookup_service.h"
#include "support/chat_db_fixture.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QDateTime kDay(QDate(2024, 3, 5), QTime(9, 30));

QStringList keysOf(const QAbstractItemModel *model)
{
    QStringList keys;
    for (int row = 0; row < model->rowCount(); ++row)
        keys.append(model->index(row, 0).data(ConversationListModel::HandleIdRole).toString());
    return keys;
}

SearchResult hit(qint64 rowid, const QDateTime &date, const QString &handleId, const QString &conversationId)
{
    SearchResult result;
    result.rowid = rowid;
    result.date = date;
    result.handleId = handleId;
    result.handleService = QStringLiteral("SMS");
    result.conversationId = conversationId;
    return result;
}

class SidebarStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 bob = fixture.addHandle("bob@example.com", "SMS");
        annPlan = fixture.addMessage(MessageSpec().textOnly("plan for the trip").from(ann).at(kDay));
        bobPlan = fixture.addMessage(MessageSpec().textOnly("plan b").from(bob).at(kDay.addDays(60)));
        const qint64 trip = fixture.addChat("chat7", {ann, bob}, QStringLiteral("Trip"));
        const qint64 photo =
            fixture.addMessage(MessageSpec().textOnly("photo").fromMe().inChat(trip).at(kDay.addDays(1)));
        fixture.addAttachment(photo, {.fileName = "a.jpg", .mimeType = "image/jpeg", .contents = "x"});
        library = std::make_shared<GatedLibrary>(fixture.databasePath());
        conversations = std::make_unique<ConversationListProvider>(library, &contacts);
        search = std::make_unique<SearchProvider>(library, std::nullopt);
        messages = std::make_unique<MessageListProvider>(library, &contacts);
        auto manual = std::make_unique<ManualTimer>();
        timer = manual.get();
        state.useTimer(std::move(manual));
        state.setConversations(conversations.get());
        state.setSearch(search.get());
        state.setMessages(messages.get());
        for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(state.visibleConversations()),
                                          static_cast<QAbstractItemModel *>(state.people())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        awaited(conversations->loadConversations());
    }

    // Fires the keystroke delay and waits for the search it starts.
    void searchNow()
    {
        timer->fire();
        ASSERT_TRUE(eventually([this] { return !search->isSearching(); }));
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    qint64 annPlan = 0, bobPlan = 0;
    std::shared_ptr<GatedLibrary> library;
    std::unique_ptr<ConversationListProvider> conversations;
    std::unique_ptr<SearchProvider> search;
    std::unique_ptr<MessageListProvider> messages;
    ManualTimer *timer = nullptr;
    SidebarState state;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace

TEST_F(SidebarStateTest, TypingFiltersAtOnceAndSearchesOnceAfterThePause)
{
    for (const QString &text : QStringList{"p", "pl", "pla", "plan"}) {
        state.typed(text);
        EXPECT_EQ(conversations->query(), text) << "the list filters on every keystroke";
    }
    EXPECT_EQ(search->query(), "") << "no message search while typing";
    EXPECT_EQ(library->calls.count("search"), 0);
    EXPECT_TRUE(timer->isPending());
    EXPECT_EQ(timer->lastDelay, 400ms);

    ASSERT_NO_FATAL_FAILURE(searchNow());
    EXPECT_EQ(search->query(), "plan");
    EXPECT_EQ(library->calls.count("search"), 1);
    EXPECT_EQ(search->conversationMatches().size(), 2);
}

TEST_F(SidebarStateTest, ClosingDropsThePendingSearchTheFiltersAndTheSwitch)
{
    awaited(search->addFilter(SearchFilter::fromPerson("bob@example.com", "bob@example.com")));
    awaited(search->setHasAttachments(true));
    state.typed("plan");
    state.closeSearch();
    EXPECT_FALSE(timer->isPending());
    EXPECT_EQ(conversations->query(), "");
    EXPECT_TRUE(search->filters().isEmpty());
    EXPECT_FALSE(search->hasAttachments());
    EXPECT_EQ(state.emptyReason(), "No conversations found");
}

TEST_F(SidebarStateTest, BackspaceRemovesTheNewestFilter)
{
    awaited(search->addFilter(SearchFilter::fromPerson("bob@example.com", "bob@example.com")));
    awaited(search->addFilter(SearchFilter::dateRange(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    state.removeLastFilter();
    ASSERT_TRUE(eventually([this] { return search->filters().filters().size() == 1; }));
    EXPECT_EQ(search->filters().filters().first().id(), "bob@example.com");
}

TEST_F(SidebarStateTest, VisibleConversationsFollowScopeRangeAndAttachments)
{
    const QStringList all{"bob@example.com", "chat7", "ann@example.com"};
    EXPECT_EQ(keysOf(state.visibleConversations()), all);

    awaited(search->addFilter(SearchFilter::fromPerson("bob@example.com", "bob@example.com")));
    EXPECT_EQ(keysOf(state.visibleConversations()), QStringList{"bob@example.com"});
    awaited(search->addFilter(SearchFilter::dateRange(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    EXPECT_EQ(keysOf(state.visibleConversations()), QStringList())
        << "the person has no message in the range";
    EXPECT_EQ(state.emptyReason(),
              "No conversations match\nFrom: bob@example.com\nDates: 1/03/2024 - 31/03/2024");

    awaited(search->removeFilter(SearchFilter::fromPerson("bob@example.com", "")));
    EXPECT_EQ(keysOf(state.visibleConversations()), (QStringList{"chat7", "ann@example.com"}));
    EXPECT_EQ(keysOf(state.people()), all) << "the date range does not narrow the people";

    awaited(search->setHasAttachments(true));
    EXPECT_EQ(keysOf(state.visibleConversations()), QStringList{"chat7"});
    EXPECT_EQ(keysOf(state.people()), QStringList{"chat7"});
}

TEST_F(SidebarStateTest, SuggestsTheOnePersonTheFilterTextFinds)
{
    state.typed("example");
    EXPECT_FALSE(state.suggestion().isValid()) << "two people match";
    state.typed("bob");
    ASSERT_TRUE(state.suggestion().isValid());
    EXPECT_EQ(state.suggestion().value<SearchFilter>(), SearchFilter::fromPerson("bob@example.com", ""));
    awaited(search->addFilter(SearchFilter::fromPerson("ann@example.com", "")));
    EXPECT_FALSE(state.suggestion().isValid()) << "a scope is already set";

    QStringList people;
    for (const QVariant &filter : state.personFilters())
        people.append(filter.value<SearchFilter>().id());
    EXPECT_EQ(people, (QStringList{"bob@example.com", "ann@example.com"})) << "groups are no people";
}

TEST_F(SidebarStateTest, OpeningAResultOpensItsConversationAtTheHit)
{
    state.typed("plan");
    ASSERT_NO_FATAL_FAILURE(searchNow());
    ASSERT_EQ(search->conversationMatches().first().key, "bob@example.com");
    state.openResult(0);
    EXPECT_EQ(conversations->selectedId(), "bob@example.com");
    EXPECT_EQ(search->openedResultRowId(), bobPlan);
    ASSERT_TRUE(eventually([this] { return messages->count() > 0 && !messages->isLoading(); }));
    EXPECT_EQ(messages->handleIdText(), "bob@example.com");
    EXPECT_EQ(messages->focusRowIdValue(), QVariant(bobPlan));
}

TEST(SidebarTargetTest, FindsTheListedConversationOrMakesAOneToOne)
{
    const QList<Conversation> listed{
        {.handle = {.id = "chat7", .service = "iMessage", .displayName = "Trip", .isGroup = true}},
        {.handle = {.id = "ann@example.com", .service = "iMessage"}},
    };
    struct Case {
        const char *name;
        SearchResult hit;
        std::optional<QString> id;
        QString service;
    };
    const Case cases[] = {
        {"its conversation", hit(1, kDay, "ann@example.com", "chat7"), "chat7", "iMessage"},
        {"its sender's conversation", hit(2, kDay, "ann@example.com", "chat9"), "ann@example.com",
         "iMessage"},
        {"a sender no longer listed", hit(3, kDay, "+15550001111", "chat9"), "+15550001111", "SMS"},
        {"only a conversation key", hit(4, kDay, "", "+15550002222"), "+15550002222", "SMS"},
        {"nothing to go by", hit(5, kDay, "", ""), std::nullopt, ""},
    };
    for (const Case &c : cases) {
        const auto target = SidebarState::targetFor(c.hit, listed);
        ASSERT_EQ(target.has_value(), c.id.has_value()) << c.name;
        if (!target)
            continue;
        EXPECT_EQ(target->handle.id, *c.id) << c.name;
        EXPECT_EQ(target->handle.service, c.service) << c.name;
    }
}

TEST(SidebarTargetTest, FirstOnScreenFollowsTheConversationOrder)
{
    // Newest first as the search gives them; two share a date.
    const QList<SearchResult> hits{hit(9, kDay.addDays(2), "a", "a"), hit(7, kDay, "a", "a"),
                                   hit(8, kDay, "a", "a")};
    EXPECT_EQ(SidebarState::firstOnScreen(hits, true).rowid, 9);
    EXPECT_EQ(SidebarState::firstOnScreen(hits, false).rowid, 7);
}
