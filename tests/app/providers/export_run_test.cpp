#include "providers/export_prompt.h"
#include "providers/message_list_provider.h"
#include "providers/search_provider.h"

#include "provider_support.h"
#include "services/library/contact_lookup_service.h"
#include "services/export/export_integrity.h"
#include "support/chat_db_fixture.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const QDateTime kFirst(QDate(2024, 2, 1), QTime(9, 0));

// Alice: 1,500 messages; Bob: 1,499 of which 99 carry a picture.
struct Library {
    ChatDbFixture fixture;

    Library()
    {
        fixture.database().exec("BEGIN");
        const qint64 alice = fixture.addHandle("alice@example.com");
        const qint64 bob = fixture.addHandle("bob@example.com");
        for (int i = 0; i < 1500; ++i)
            fixture.addMessage(
                MessageSpec().textOnly(QStringLiteral("a%1").arg(i)).from(alice).at(kFirst.addSecs(i * 600)));
        for (int i = 0; i < 1499; ++i) {
            const qint64 row = fixture.addMessage(
                MessageSpec().textOnly(QStringLiteral("b%1").arg(i)).from(bob).at(kFirst.addSecs(i)));
            if (i < 99)
                fixture.addAttachment(row, {.fileName = QStringLiteral("p%1.jpg").arg(i),
                                            .mimeType = "image/jpeg",
                                            .contents = "jpg"});
        }
        fixture.database().exec("COMMIT");
    }
};

Library *library = nullptr;

// Answers the save question the way the test says, once it is asked.
struct Chooser {
    SaveLocation answer;
    std::unique_ptr<QPromise<SaveLocation>> held;
    bool hold = false;

    SaveLocationChooser function()
    {
        return [this](const FileTypeGroup &, const QString &) {
            if (!hold)
                return QtFuture::makeReadyFuture(answer);
            held = std::make_unique<QPromise<SaveLocation>>();
            held->start();
            return held->future();
        };
    }
};

class ExportRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = new Library; }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        provider = std::make_unique<MessageListProvider>(
            std::make_shared<GatedLibrary>(library->fixture.databasePath()), &contacts);
        provider->setSaveLocationChooser(chooser.function());
    }
    void TearDown() override
    {
        provider.reset();
        qputenv("XDG_DATA_HOME", savedData);
        ExportLocation::forgetRemembered();
        DiagnosticsLog::reset();
        QLocale::setDefault(QLocale::c());
    }

    void open(const QString &address) { awaited(provider->loadMessages(address, {}, false, {address})); }

    QTemporaryDir folder;
    QByteArray savedData;
    ContactLookupService contacts;
    Chooser chooser;
    std::unique_ptr<MessageListProvider> provider;
};

} // namespace

TEST(ExportPromptTest, AsksForLargeOrRangeLimitedExports)
{
    const std::optional<QDate> none;
    const QDate march5(2024, 3, 5);
    EXPECT_FALSE(ExportPrompt::forExport("PDF", 1499, 99, none, none));
    const struct {
        qint64 messages;
        qint64 images;
        std::optional<QDate> from;
        std::optional<QDate> to;
        const char *title;
        bool offersWhole;
        const char *proceed;
    } cases[] = {
        {1500, 0, none, none, "This PDF export may take a while", false, "Export anyway"},
        {10, 100, none, none, "This PDF export may take a while", false, "Export anyway"},
        {3, 0, none, march5, "Export up to Mar 5, 2024 only?", true, "Export the range"},
        {3, 0, QDate(2024, 3, 1), march5, "Export Mar 1, 2024 to Mar 5, 2024 only?", true,
         "Export the range"},
        {3, 0, march5, none, "Export from Mar 5, 2024 only?", true, "Export the range"},
    };
    for (const auto &c : cases) {
        const auto prompt = ExportPrompt::forExport("PDF", c.messages, c.images, c.from, c.to);
        ASSERT_TRUE(prompt) << c.title;
        EXPECT_EQ(prompt->title, c.title);
        EXPECT_EQ(prompt->offersWhole, c.offersWhole);
        EXPECT_EQ(prompt->proceedLabel, c.proceed);
    }
    EXPECT_EQ(
        ExportPrompt::forExport("TXT", 1500, 7, none, none)->body,
        "1500 messages, 7 with images.\n\nA large export can take several minutes, and longer again when it "
        "carries big attachments. To narrow it, add a Date range filter in the sidebar and export again.");
    EXPECT_EQ(
        ExportPrompt::forExport("TXT", 3, 0, march5, none)->body,
        "3 messages, 0 with images.\n\nA large export can take several minutes, and longer again when it "
        "carries big attachments.");
    EXPECT_EQ(ExportPrompt::rangeText(none, none, "en_US"), "this range");
    EXPECT_EQ(ExportPrompt::rangeText(none, march5, "de_DE"), "up to 5. März 2024");
}

TEST_F(ExportRunTest, PromptCountsTheWholeConversationAndRange)
{
    open("bob@example.com");
    EXPECT_FALSE(provider->exportPrompt("PDF").isValid()) << "1,499 messages, 99 with pictures";
    open("alice@example.com");
    EXPECT_EQ(provider->exportPrompt("CSV").toMap().value("title"), "This CSV export may take a while");
    awaited(provider->setDateRange(kFirst.date(), kFirst.date()));
    EXPECT_EQ(provider->exportPrompt("CSV").toMap().value("body").toString().left(25),
              "90 messages, 0 with image");
}

TEST_F(ExportRunTest, SavedExportLoadsEverythingHashesAndIsRemembered)
{
    open("alice@example.com");
    chooser.answer = {SaveLocation::Kind::chosen, folder.filePath("alice.txt")};
    const ExportOutcome outcome = awaited(provider->exportToTxt("Alice", true));
    EXPECT_EQ(outcome.status, ExportOutcome::Status::saved);
    EXPECT_EQ(provider->count(), 1500) << "every message of the range was loaded first";
    EXPECT_FALSE(provider->isExporting());
    EXPECT_EQ(ExportLocation::recentExports(), QStringList{folder.filePath("alice.txt")});
    EXPECT_EQ(loggedEvents(),
              (QStringList{"export.started", "export.loaded", "export.hashed", "export.finished"}));
    EXPECT_TRUE(DiagnosticsLog::entries().at(1).contains("messages=1500"));
    EXPECT_TRUE(DiagnosticsLog::entries().at(2).contains("sha256=<redacted>"));
}

TEST_F(ExportRunTest, EachEndIsLoggedInOrder)
{
    open("bob@example.com");
    const struct {
        SaveLocation answer;
        ExportOutcome::Status status;
        QStringList events;
    } cases[] = {
        {{SaveLocation::Kind::cancelled, {}},
         ExportOutcome::Status::cancelled,
         {"export.started", "export.loaded", "export.cancelled"}},
        {{SaveLocation::Kind::refused, {}},
         ExportOutcome::Status::refused,
         {"export.started", "export.loaded", "export.refused"}},
        {{SaveLocation::Kind::chosen, "/nonexistent-folder/for/bob.csv"},
         ExportOutcome::Status::failed,
         {"export.started", "export.loaded", "export.failed"}},
    };
    for (const auto &c : cases) {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        chooser.answer = c.answer;
        const ExportOutcome outcome = awaited(provider->exportToCsv("Bob", false));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(loggedEvents(), c.events);
        EXPECT_FALSE(provider->isExporting());
        EXPECT_FALSE(provider->exportProgress());
    }
    EXPECT_TRUE(ExportLocation::recentExports().isEmpty());
}

TEST_F(ExportRunTest, OneExportAtATimeWithProgressOncePerPercent)
{
    open("bob@example.com");
    chooser.hold = true;
    QFuture<ExportOutcome> first = provider->exportToTxt("Bob", true);
    ASSERT_TRUE(eventually([&] { return chooser.held != nullptr; }));
    EXPECT_EQ(provider->exportStatusText(), "Preparing TXT export\u2026");
    EXPECT_EQ(awaited(provider->exportToPdf("Bob", true)).status, ExportOutcome::Status::busy);
    EXPECT_TRUE(loggedEvents().contains("export.rejected_busy"));

    QSignalSpy notified(provider.get(), &MessageListProvider::changed);
    const struct {
        int done;
        int total;
        bool notifies;
    } reports[] = {{0, 1000, true}, {1, 1000, false}, {2, 1000, false}, {10, 1000, true}, {5, 0, false}};
    for (const auto &r : reports) {
        notified.clear();
        provider->onExportProgress(r.done, r.total);
        EXPECT_EQ(notified.count(), r.notifies ? 1 : 0) << r.done << " of " << r.total;
    }
    EXPECT_EQ(provider->exportStatusText(), "Building TXT export \u2014 1%");

    chooser.held->addResult(SaveLocation{});
    chooser.held->finish();
    EXPECT_EQ(awaited(first).status, ExportOutcome::Status::cancelled);
}

TEST_F(ExportRunTest, WholeConversationDropsBothRangesFirst)
{
    SearchProvider search(std::make_shared<GatedLibrary>(library->fixture.databasePath()), std::nullopt);
    awaited(search.addFilter(SearchFilter::dateRange(kFirst.date(), kFirst.date())));
    provider->setDropSearchRange([&search] { return search.removeFilter(*search.filters().dateRange()); });
    open("alice@example.com");
    awaited(provider->setDateRange(kFirst.date(), kFirst.date()));

    QSignalSpy ended(provider.get(), &MessageListProvider::exportEnded);
    provider->startExport("txt", "Alice", true, true);
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000)) << "the export may end before the wait";
    EXPECT_EQ(ended.first().first().toMap().value("status"), "cancelled");
    EXPECT_FALSE(search.filters().dateRange());
    EXPECT_FALSE(provider->dateFrom());
    EXPECT_EQ(provider->count(), 1500);
}

TEST_F(ExportRunTest, SwitchingConversationDuringTheLoadStopsTheExport)
{
    open("alice@example.com");
    chooser.answer = {SaveLocation::Kind::chosen, folder.filePath("mixed.txt")};
    QFuture<ExportOutcome> outcome = provider->exportToTxt("Alice", true);
    provider->loadMessages("bob@example.com", {}, false, {});
    EXPECT_EQ(awaited(outcome).status, ExportOutcome::Status::failed);
    EXPECT_FALSE(QFile::exists(folder.filePath("mixed.txt")));
}

TEST(ExportIntegrityTest, HashesTheFileAndRefusesAnEmptyOne)
{
    QTemporaryDir folder;
    const QString abc = folder.filePath("abc.txt");
    const QString empty = folder.filePath("empty.txt");
    {
        QFile file(abc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
        QFile none(empty);
        ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ExportIntegrity::hashFile(abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    try {
        ExportIntegrity::hashFile(empty);
        ADD_FAILURE() << "an empty file was hashed";
    } catch (const std::filesystem::filesystem_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("Refusing to hash an empty file."));
        EXPECT_EQ(QString::fromStdString(error.path1().string()), empty);
    }
}
