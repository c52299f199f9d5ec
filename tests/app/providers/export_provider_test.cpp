#include "providers/export_prompt.h"
#include "providers/export_provider.h"
#include "providers/message_list_provider.h"
#include "providers/search_provider.h"

#include "export_test_place.h"
#include "provider_support.h"
#include "services/export/export_integrity.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "support/chat_db_fixture.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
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
    void release()
    {
        held->addResult(answer);
        held->finish();
    }
};

// The attachment index's answer, held back while `hold` is set.
struct Texts {
    std::unique_ptr<QPromise<QList<ExportedAttachment>>> held;
    bool hold = false;

    ExportJobSources::AttachmentTexts function()
    {
        return [this](const QList<qint64> &) {
            if (!hold)
                return QtFuture::makeReadyFuture(QList<ExportedAttachment>());
            held = std::make_unique<QPromise<QList<ExportedAttachment>>>();
            held->start();
            return held->future();
        };
    }
    void release()
    {
        held->addResult(QList<ExportedAttachment>());
        held->finish();
    }
};

// The lines of a TXT export that hold a message of Alice ("a…") or of Bob ("b…").
struct Senders {
    int alice = 0;
    int bob = 0;
};

Senders sendersIn(const QString &path)
{
    QFile file(path);
    Senders senders;
    if (!file.open(QIODevice::ReadOnly))
        return senders;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        senders.alice += line.contains(QRegularExpression(": a\\d+$")) ? 1 : 0;
        senders.bob += line.contains(QRegularExpression(": b\\d+$")) ? 1 : 0;
    }
    return senders;
}

class ExportProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = new Library; }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    void SetUp() override
    {
        gated = std::make_shared<GatedLibrary>(library->fixture.databasePath());
        conversation = std::make_unique<MessageListProvider>(gated, &contacts);
        makeExports({});
    }
    void TearDown() override
    {
        exports.reset();
        conversation.reset();
    }

    void makeExports(ExportProvider::DropSearchRange dropSearchRange)
    {
        ExportJobSources sources{
            .loadAll =
                [this](const ConversationRange &range, bool newestFirst) {
                    return gated->getAllMessages(range, newestFirst, &contacts);
                },
            .attachmentTexts = texts.function(),
            .chooseSaveLocation = chooser.function(),
            .emoji = std::make_shared<EmojiImages>(nullptr),
        };
        exports = std::make_unique<ExportProvider>(conversation.get(), std::move(sources),
                                                   std::move(dropSearchRange));
    }

    void open(const QString &address) { awaited(conversation->loadMessages(address, {}, false, {address})); }
    ExportResult exported(ExportFormat format, const QString &name, bool newestFirst)
    {
        return awaited(exports->exportConversation(format, name, newestFirst));
    }

    ExportTestPlace place;
    QTemporaryDir &folder = place.folder;
    ContactLookupService contacts;
    Chooser chooser;
    Texts texts;
    std::shared_ptr<GatedLibrary> gated;
    std::unique_ptr<MessageListProvider> conversation;
    std::unique_ptr<ExportProvider> exports;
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

TEST_F(ExportProviderTest, PromptCountsTheWholeConversationAndRange)
{
    open("bob@example.com");
    EXPECT_FALSE(exports->exportPrompt("PDF").isValid()) << "1,499 messages, 99 with pictures";
    open("alice@example.com");
    EXPECT_EQ(exports->exportPrompt("CSV").toMap().value("title"), "This CSV export may take a while");
    awaited(conversation->setDateRange(kFirst.date(), kFirst.date()));
    EXPECT_EQ(exports->exportPrompt("CSV").toMap().value("body").toString().left(25),
              "90 messages, 0 with image");
}

TEST_F(ExportProviderTest, SavedExportLoadsEverythingHashesAndIsRemembered)
{
    open("alice@example.com");
    chooser.answer = {SaveLocation::Kind::chosen, folder.filePath("alice.txt")};
    const ExportResult result = exported(ExportFormat::txt, "Alice", true);
    EXPECT_EQ(result.status, ExportResult::Status::saved);
    EXPECT_EQ(result.messages, 1500) << "every message of the range";
    EXPECT_EQ(sendersIn(result.path).alice, 1500);
    EXPECT_EQ(conversation->count(), 200) << "the view keeps its own window";
    EXPECT_FALSE(exports->isExporting());
    EXPECT_EQ(gated->calls.count("all"), 1) << "loaded in one call";
    EXPECT_EQ(ExportLocation::recentExports(), QStringList{folder.filePath("alice.txt")});
    EXPECT_EQ(loggedEvents(),
              (QStringList{"export.started", "export.loaded", "export.hashed", "export.finished"}));
    EXPECT_TRUE(DiagnosticsLog::entries().at(1).contains("messages=1500"));
    EXPECT_TRUE(DiagnosticsLog::entries().at(2).contains("sha256=<redacted>"));
    EXPECT_EQ(result.sha256, ExportIntegrity::hashFile(result.path)) << "the log hides it; the result carries it";
}

TEST_F(ExportProviderTest, EachEndIsLoggedInOrderWithTheKindOfFailure)
{
    open("bob@example.com");
    const struct {
        SaveLocation answer;
        ExportResult::Status status;
        QStringList events;
        const char *logged; // in the last event's line
    } cases[] = {
        {{SaveLocation::Kind::cancelled, {}},
         ExportResult::Status::cancelled,
         {"export.started", "export.loaded", "export.cancelled"},
         "messages=1499"},
        {{SaveLocation::Kind::refused, {}},
         ExportResult::Status::refused,
         {"export.started", "export.loaded", "export.refused"},
         "format=csv"},
        {{SaveLocation::Kind::chosen, "/nonexistent-folder/for/bob.csv"},
         ExportResult::Status::failed,
         {"export.started", "export.loaded", "export.failed"},
         "error=FileWriteError"},
    };
    for (const auto &c : cases) {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
        chooser.answer = c.answer;
        const ExportResult result = exported(ExportFormat::csv, "Bob", false);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(loggedEvents(), c.events);
        const QStringList lines = DiagnosticsLog::entries().filter(c.events.last());
        EXPECT_TRUE(lines.value(0).contains(c.logged)) << lines.value(0).toStdString();
        EXPECT_FALSE(exports->isExporting());
        EXPECT_FALSE(exports->exportProgress());
    }
    EXPECT_TRUE(ExportLocation::recentExports().isEmpty());
}

TEST_F(ExportProviderTest, AFailedLoadEndsTheExportWithItsError)
{
    open("bob@example.com");
    gated->failing = QStringList{"all"};
    const ExportResult result = exported(ExportFormat::html, "Bob", true);
    EXPECT_EQ(result.status, ExportResult::Status::failed);
    EXPECT_EQ(result.error, "the library is unreadable");
    EXPECT_EQ(loggedEvents(), (QStringList{"export.started", "export.failed"}));
    EXPECT_TRUE(DiagnosticsLog::entries().at(1).contains("error=std::runtime_error"));
    EXPECT_FALSE(exports->isExporting());
}

TEST_F(ExportProviderTest, OneExportAtATimeWithProgressOncePerPercent)
{
    open("bob@example.com");
    chooser.hold = true;
    QFuture<ExportResult> first = exports->exportConversation(ExportFormat::txt, "Bob", true);
    ASSERT_TRUE(eventually([&] { return chooser.held != nullptr; }));
    EXPECT_EQ(exports->exportStatusText(), "Preparing TXT export\u2026");
    EXPECT_EQ(exported(ExportFormat::pdf, "Bob", true).status, ExportResult::Status::cancelled);
    EXPECT_TRUE(loggedEvents().contains("export.rejected_busy"));

    QSignalSpy notified(exports.get(), &ExportProvider::changed);
    const struct {
        int done;
        int total;
        bool notifies;
    } reports[] = {{0, 1000, true}, {1, 1000, false}, {2, 1000, false}, {10, 1000, true}, {5, 0, false}};
    for (const auto &r : reports) {
        notified.clear();
        exports->onExportProgress(r.done, r.total);
        EXPECT_EQ(notified.count(), r.notifies ? 1 : 0) << r.done << " of " << r.total;
    }
    EXPECT_EQ(exports->exportStatusText(), "Building TXT export \u2014 1%");

    chooser.answer = {};
    chooser.release();
    EXPECT_EQ(awaited(first).status, ExportResult::Status::cancelled);
    EXPECT_EQ(exports->exportStatusText(), "");
}

TEST_F(ExportProviderTest, WholeConversationDropsBothRangesFirst)
{
    SearchProvider search(std::make_shared<GatedLibrary>(library->fixture.databasePath()), std::nullopt);
    awaited(search.addFilter(SearchFilter::dateRange(kFirst.date(), kFirst.date())));
    makeExports([&search] { return search.removeFilter(*search.filters().dateRange()); });
    open("alice@example.com");
    awaited(conversation->setDateRange(kFirst.date(), kFirst.date()));

    QSignalSpy ended(exports.get(), &ExportProvider::exportEnded);
    exports->startExport("txt", "Alice", true);
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000)) << "the export may end before the wait";
    EXPECT_EQ(ended.first().first().toMap().value("status"), "cancelled");
    EXPECT_FALSE(search.filters().dateRange());
    EXPECT_FALSE(conversation->dateFrom());
    EXPECT_TRUE(DiagnosticsLog::entries().filter("export.loaded").value(0).contains("messages=1500"));
}

// JSON Lines is written by the command line only: the window knows no such format.
TEST_F(ExportProviderTest, AnUnknownFormatIsAnErrorNotAnotherFormat)
{
    open("alice@example.com");
    for (const QString format : {"doc", "json"}) {
        const QString file = folder.filePath("alice." + format);
        chooser.answer = {SaveLocation::Kind::chosen, file};
        QSignalSpy ended(exports.get(), &ExportProvider::exportEnded);
        exports->startExport(format, "Alice");
        ASSERT_EQ(ended.count(), 1) << format.toStdString();
        EXPECT_EQ(ended.first().first().toMap().value("status"), "failed");
        EXPECT_EQ(ended.first().first().toMap().value("error"),
                  QStringLiteral("There is no export format \"%1\".").arg(format));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(gated->calls.filter("all").isEmpty());
    }
}

TEST_F(ExportProviderTest, TheDocumentHoldsOnlyTheConversationTheExportStartedWith)
{
    // The window switches to Bob at each step of Alice's export.
    const struct {
        const char *when;
        std::function<void()> hold;
        std::function<bool()> held;
        std::function<void()> release;
    } cases[] = {
        {"while loading", [this] { gated->holding = true; }, [this] { return gated->heldCount() == 1; },
         [this] {
             gated->holding = false;
             gated->releaseAll();
         }},
        {"while reading attachment texts", [this] { texts.hold = true; },
         [this] { return texts.held != nullptr; }, [this] { texts.release(); }},
        {"while asking where to save", [this] { chooser.hold = true; },
         [this] { return chooser.held != nullptr; }, [this] { chooser.release(); }},
    };
    int n = 0;
    for (const auto &c : cases) {
        open("alice@example.com");
        texts = {};
        chooser.hold = false;
        chooser.held.reset();
        chooser.answer = {SaveLocation::Kind::chosen,
                          folder.filePath(QStringLiteral("alice%1.txt").arg(++n))};
        c.hold();
        QFuture<ExportResult> result = exports->exportConversation(ExportFormat::txt, "Alice", true);
        ASSERT_TRUE(eventually(c.held)) << c.when;
        QFuture<void> switched =
            conversation->loadMessages("bob@example.com", {}, false, {"bob@example.com"});
        c.release();
        ASSERT_TRUE(waitFor(switched)) << c.when;
        EXPECT_EQ(conversation->handleIdText(), "bob@example.com");
        const ExportResult ended = awaited(result);
        ASSERT_EQ(ended.status, ExportResult::Status::saved) << c.when << ": " << ended.error.toStdString();
        const Senders senders = sendersIn(ended.path);
        EXPECT_EQ(senders.alice, 1500) << c.when;
        EXPECT_EQ(senders.bob, 0) << c.when;
    }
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
