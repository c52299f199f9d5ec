#include "providers/conversation_list_provider.h"

#include "provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "support/chat_db_fixture.h"
#include "support/qt_print.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

QStringList ids(const QList<Conversation> &conversations)
{
    QStringList ids;
    for (const Conversation &c : conversations)
        ids.append(c.handle.id);
    return ids;
}

class ConversationListProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDateTime day(QDate(2024, 5, 1), QTime(9, 0));
        const qint64 jordan = fixture.addHandle("+14155550172"); // a demo contact
        const qint64 uk = fixture.addHandle("+447700900123");
        const qint64 sam = fixture.addHandle("sam@example.com");
        fixture.addMessage(MessageSpec().textOnly("a").from(jordan).at(day));
        fixture.addMessage(MessageSpec().textOnly("b").from(uk).at(day.addSecs(60)));
        fixture.addMessage(MessageSpec().textOnly("c").from(sam).at(day.addSecs(120)));
        const qint64 club = fixture.addChat("chat100", {jordan, sam}, QStringLiteral("Book Club"));
        fixture.addMessage(MessageSpec().textOnly("g").fromMe().inChat(club).at(day.addSecs(180)));
        const qint64 unnamed = fixture.addChat("chat200", {uk, sam}, QString());
        fixture.addMessage(MessageSpec().textOnly("h").fromMe().inChat(unnamed).at(day.addSecs(240)));
        contacts.seedForDemo();
        library = std::make_shared<GatedLibrary>(fixture.databasePath());
        provider = std::make_unique<ConversationListProvider>(library, &contacts);
        for (ConversationListModel *model : {provider->allModel(), provider->filteredModel()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::shared_ptr<GatedLibrary> library;
    std::unique_ptr<ConversationListProvider> provider;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace

TEST_F(ConversationListProviderTest, LoadsEveryConversationNewestFirstWithNames)
{
    QList<bool> loading; // at each notification
    QObject::connect(provider.get(), &ConversationListProvider::changed,
                     [&] { loading.append(provider->isLoading()); });
    awaited(provider->loadConversations());
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(ids(provider->conversations()),
              (QStringList{"chat200", "chat100", "sam@example.com", "+447700900123", "+14155550172"}));
    EXPECT_EQ(ids(provider->filteredConversations()), ids(provider->conversations()));

    const struct {
        const char *id;
        const char *name;
    } names[] = {{"chat100", "Book Club"},
                 {"chat200", "+447700900123, sam@example.com"}, // the listing names an unnamed group
                 {"+14155550172", "Jordan Avery"},
                 {"+447700900123", "+447700900123"},
                 {"not-listed@example.com", "not-listed@example.com"}};
    for (const auto &n : names)
        EXPECT_EQ(provider->displayName(n.id), n.name) << n.id;
    EXPECT_EQ(provider->allModel()->index(4).data(ConversationListModel::DisplayNameRole), "Jordan Avery");
}

TEST_F(ConversationListProviderTest, FilterTextNarrowsByAddressNameGroupOrTelephoneNumber)
{
    awaited(provider->loadConversations());
    const struct {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"   ", {"chat200", "chat100", "sam@example.com", "+447700900123", "+14155550172"}},
        {"jordan", {"+14155550172"}},
        {"SAM@", {"chat200", "sam@example.com"}},
        {"book", {"chat100"}},
        {"07700 900123", {"+447700900123"}},
        {"\"07700 900123\"", {}},
        {"\u201c7700900\u201d", {"chat200", "+447700900123"}},
        {"(415) 555-0172", {"+14155550172"}},
        {"5550172", {"+14155550172"}},
    };
    for (const auto &c : cases) {
        provider->search(c.query);
        EXPECT_EQ(ids(provider->filteredConversations()), c.expected) << c.query;
        EXPECT_EQ(provider->filteredModel()->rowCount(), c.expected.size());
    }
    EXPECT_EQ(provider->query(), "5550172");
}

TEST_F(ConversationListProviderTest, SelectsListedOrUnlistedConversations)
{
    awaited(provider->loadConversations());
    provider->selectConversation("chat100");
    EXPECT_EQ(provider->selected()->participants.size(), 2);
    EXPECT_EQ(provider->conversation("chat100").value("displayName"), "Book Club");
    provider->selectConversation("new@example.com", "SMS");
    EXPECT_EQ(provider->selectedId(), "new@example.com");
    EXPECT_FALSE(provider->selected()->handle.isGroup);
    EXPECT_TRUE(provider->conversation("new@example.com").isEmpty());
}

TEST_F(ConversationListProviderTest, FailedLoadEmptiesTheListAndKeepsTheError)
{
    awaited(provider->loadConversations());
    library->failing = QStringList{"conversations"};
    awaited(provider->loadConversations());
    EXPECT_EQ(provider->errorText(), "the library is unreadable");
    EXPECT_TRUE(provider->conversations().isEmpty());
    EXPECT_TRUE(provider->filteredConversations().isEmpty());
    EXPECT_FALSE(provider->isLoading());
}
