#include "shell/app_state.h"

#include "app/providers/provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "support/chat_db_fixture.h"
#include "method_channel.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records how the state asked for attachment indexing and counts the runs started.
struct Indexing {
    struct Made {
        QString database;
        bool start;
    };
    QList<Made> made;
    int runs = 0;

    AppState::AttachmentIndexing function()
    {
        return [this](const DatabaseService &database, bool start) {
            made.append({database.dbPath(), start});
            AttachmentIndexSources sources{.run =
                                               [this](auto, auto, auto) {
                                                   ++runs;
                                                   return QtFuture::makeReadyFuture(IndexRunReport{});
                                               },
                                           .progress = {},
                                           .summary = {},
                                           .failedAttachments = {},
                                           .placeMessages = {},
                                           .index = std::nullopt};
            auto *provider = new AttachmentIndexProvider(std::move(sources), nullptr);
            if (start)
                provider->start();
            return provider;
        };
    }
};

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        const qint64 ann = fixture.addHandle("ann@example.com");
        fixture.addMessage(
            MessageSpec().textOnly("hi").from(ann).at(QDateTime(QDate(2024, 1, 2), QTime(3, 4))));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        DiagnosticsLog::reset();
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::shared_ptr<EmojiImages> emoji = std::make_shared<EmojiImages>(nullptr);
    Indexing indexing;
};

} // namespace

TEST_F(AppStateTest, WithoutAccessNothingLoadsUntilAccessIsGranted)
{
    AppState state(DatabaseService("/nowhere/chat.db"), false, false, &contacts, FolderGrant(nullptr), emoji,
                   indexing.function());
    ASSERT_EQ(indexing.made.size(), 1);
    EXPECT_FALSE(indexing.made.first().start) << "the index holder is made but not started";
    EXPECT_EQ(indexing.runs, 0);
    EXPECT_FALSE(state.conversations()->isLoading());
    EXPECT_TRUE(state.conversations()->conversations().isEmpty());
    const QPointer<ConversationListProvider> before = state.conversations();

    QSignalSpy rebuilt(&state, &AppState::holdersChanged);
    contacts.seedForDemo(); // keep the real address books out of the test
    state.accessGranted(fixture.databasePath());
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_TRUE(state.databaseOpened());
    EXPECT_EQ(indexing.made.last().database, fixture.databasePath());
    EXPECT_TRUE(indexing.made.last().start);
    EXPECT_EQ(indexing.runs, 1);
    ASSERT_NE(state.conversations(), before.data()) << "every holder is made anew";
    ASSERT_TRUE(eventually([&] { return state.conversations()->conversations().size() == 1; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull()) << "the old holders are deleted";
}

TEST_F(AppStateTest, HoldersAreWiredTogether)
{
    contacts.seedForDemo();
    AppState state(DatabaseService(fixture.databasePath()), true, true, &contacts, FolderGrant(nullptr), emoji,
                   indexing.function());
    awaited(state.search()->addFilter(SearchFilter::dateRange(QDate(2024, 1, 1), QDate(2024, 1, 3))));
    QObject::connect(state.saveDialog(), &ExportSaveDialog::requested, [&] { state.saveDialog()->reject(); });
    awaited(state.messages()->loadMessages("ann@example.com", {}, false, {}));
    QSignalSpy ended(state.exports(), &ExportProvider::exportEnded);
    state.exports()->startExport("csv", "Ann", true);
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000)) << "the export may end before the wait";
    EXPECT_EQ(ended.first().first().toMap().value("status"), "cancelled") << "the save dialog was asked";
    EXPECT_FALSE(state.search()->filters().dateRange()) << "a whole export drops the search's range";
    EXPECT_TRUE(DiagnosticsLog::entries().filter("export.loaded").value(0).contains("messages=1"));
}

TEST_F(AppStateTest, ChoosingTheMessagesFolderSwitchesToItOnlyWhenItsLibraryOpens)
{
    // The user cancels, then picks a folder without a library, then the library's.
    QTemporaryDir empty;
    QList<std::optional<QString>> answers = {std::nullopt, empty.path(), fixture.messagesFolder()};
    QStringList asked;
    embedding::LocalMessenger host;
    embedding::MethodChannel(&host, "com.larkvault.app/grant")
        .setMethodCallHandler([&](const embedding::MethodCall &call, embedding::MethodResultReply reply) {
            asked.append(call.method + ":" + call.arguments.find("name")->toText().value_or(""));
            const auto chosen = answers.takeFirst();
            reply.success(chosen ? embedding::EncodableValue(*chosen) : embedding::EncodableValue());
        });
    contacts.seedForDemo();
    AppState state(DatabaseService("/nowhere/chat.db"), false, false, &contacts, FolderGrant(&host), emoji,
                   indexing.function());
    QSignalSpy switched(&state, &AppState::holdersChanged);
    QSignalSpy unreadable(&state, &AppState::messagesFolderUnreadable);

    // Answers arrive in order, so the cancellation has been handled once the next one is.
    state.chooseMessagesFolder();
    state.chooseMessagesFolder();
    ASSERT_TRUE(eventually([&] { return unreadable.count() == 1; }));
    EXPECT_EQ(switched.count(), 0);
    EXPECT_FALSE(state.databaseOpened());

    state.chooseMessagesFolder();
    ASSERT_TRUE(eventually([&] { return switched.count() == 1; }));
    EXPECT_EQ(unreadable.count(), 1);
    EXPECT_TRUE(state.databaseOpened());
    EXPECT_EQ(state.databasePath(), fixture.databasePath());
    EXPECT_EQ(asked, QStringList(3, "request:messages"));
}

TEST(AppStateLocaleTest, FirstSupportedPreferenceWinsWithItsCountry)
{
    const QStringList supported{"en", "de", "fr", "he"};
    const struct {
        QStringList preferred;
        const char *expected;
    } cases[] = {
        {{"de-CH", "en-US"}, "de_CH"},
        {{"xx-YY", "fr-CA"}, "fr_CA"},
        {{"sw-KE"}, "en"},
        {{}, "en"},
        {{"fr"}, "fr"},
        {{"iw-IL"}, "he_IL"},
        {{"zh-Hant-TW", "de"}, "de"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppState::resolveLocale(c.preferred, supported), c.expected)
            << c.preferred.join(',').toStdString();
    EXPECT_EQ(AppState::supportedLanguages().first(), "en");
}

TEST(RecentExportsMenuTest, RefreshesOnlyWhenTheListChanged)
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ExportLocation::forgetRemembered();
    const QString report = data.filePath("report.pdf");
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    }
    RecentExportsMenu menu;
    QSignalSpy changed(&menu, &RecentExportsMenu::changed);
    menu.refresh();
    EXPECT_EQ(changed.count(), 0);
    ExportLocation::remember(report);
    menu.refresh();
    menu.refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(menu.labels(), QStringList{"report.pdf"});
    EXPECT_EQ(RecentExportsMenu::labelFor("no-slash.txt"), "no-slash.txt");
    qputenv("XDG_DATA_HOME", saved);
    ExportLocation::forgetRemembered();
}
