// Exports from the window: the header's buttons, the question before a large or
// range-limited export, the banner while one runs, and how each end is shown (the
// saved file with its digest, "Export cancelled" for a while, a refusal, a failure).
// The save dialog is answered through its holder; the desktop is a fake.
#include "app/providers/export_test_place.h"
#include "app/providers/provider_support.h"
#include "quick_test_window.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_integrity.h"
#include "services/export/export_location.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "providers/search_provider.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

namespace {

constexpr char kScene[] = R"(
import QtQuick
import Larkvault
Main {}
)";

const QDateTime kFirst(QDate(2024, 2, 1), QTime(9, 0));
const QString kAnn = QStringLiteral("ann@example.com");
const QString kBea = QStringLiteral("bea@example.com");
const QStringList kFormatButtons{UiKeys::exportCsvButton, UiKeys::exportHtmlButton, UiKeys::exportPdfButton,
                                 UiKeys::exportTxtButton};

// Ann: three messages over three days. Bea: 1,500, enough to be asked first.
struct Library {
    ChatDbFixture fixture;

    Library()
    {
        fixture.database().exec("BEGIN");
        const auto add = [this](const QString &address, int count, const char *prefix, qint64 apart) {
            const qint64 handle = fixture.addHandle(address);
            const qint64 chat = fixture.addChat(address, {handle});
            for (int i = 0; i < count; ++i)
                fixture.addMessageToChat(chat, fixture.addMessage(MessageSpec()
                                                                      .textOnly(prefix + QString::number(i))
                                                                      .from(handle)
                                                                      .at(kFirst.addSecs(i * apart))));
        };
        add(kAnn, 3, "a", 24 * 3600);
        add(kBea, 1500, "b", 60);
        fixture.database().exec("COMMIT");
    }
};

Library *library = nullptr;

class ExportViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library = new Library; }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    // The window with that conversation open.
    void show(const QString &conversation)
    {
        state = std::make_unique<AppState>(DatabaseService(library->fixture.databasePath()), true, false,
                                           &contacts, FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr),
                                           idleIndexing);
        outcome()->useDesktop({.open = [this](const QString &target) { opened.append(target); },
                               .reveal = [this](const QString &path) { revealed.append(path); }});
        auto timer = std::make_unique<ManualTimer>();
        noticeTimer = timer.get();
        outcome()->useTimer(std::move(timer));
        state->serveTo(window.view.engine());
        ASSERT_NO_FATAL_FAILURE(window.show(kScene, {{"appState", QVariant::fromValue(state.get())}}, {1280, 800}));
        awaited(state->conversations()->loadConversations());
        awaited(state->messages()->loadMessages(conversation, {}, false, {conversation}));
        ASSERT_TRUE(eventually([&] { return window.enabled(UiKeys::exportTxtButton); }));
    }

    ExportOutcome *outcome() { return state->exports()->outcome(); }
    ExportSaveDialog *saveDialog() { return state->saveDialog(); }
    bool asked() { return eventually([&] { return saveDialog()->isOpen(); }); }
    bool popupOpen(const QString &key) const
    {
        const QObject *popup = window.root()->findChild<QObject *>(key);
        return popup && popup->property("opened").toBool();
    }
    QString popupTitle(const QString &key) const
    {
        const QObject *popup = window.root()->findChild<QObject *>(key);
        return popup ? popup->property("title").toString() : QString();
    }
    bool anyFormatEnabled() const
    {
        return std::any_of(kFormatButtons.begin(), kFormatButtons.end(),
                           [&](const QString &key) { return window.enabled(key); });
    }
    // Exports Ann's conversation as text and answers the save dialog with path.
    void exportTxtTo(const QString &path)
    {
        ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportTxtButton));
        ASSERT_TRUE(asked());
        saveDialog()->accept(path);
        ASSERT_TRUE(eventually([&] { return !state->exports()->isExporting(); }));
    }

    ExportTestPlace place;
    QTemporaryDir &folder = place.folder;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    QuickTestWindow window; // goes before the state it shows
    ManualTimer *noticeTimer = nullptr;
    QStringList opened;
    QStringList revealed;
};

} // namespace

TEST_F(ExportViewsTest, TheBannerShowsTheRunAndTheResultDialogItsDigest)
{
    ASSERT_NO_FATAL_FAILURE(show(kAnn));
    QList<qreal> xs;
    for (const QString &key : kFormatButtons) {
        ASSERT_TRUE(window.shown(key)) << key.toStdString();
        xs.append(window.item(key)->mapToScene({}).x());
    }
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << "CSV, HTML, PDF, TXT from left to right";
    EXPECT_EQ(window.text(UiKeys::exportPdfButton), "PDF");
    EXPECT_FALSE(window.shown(UiKeys::exportProgressBanner));

    // Held at the save dialog, the export is running: the banner shows, the buttons rest.
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportTxtButton));
    ASSERT_TRUE(asked());
    EXPECT_FALSE(popupOpen(UiKeys::exportPromptDialog)) << "three messages need no question";
    ASSERT_TRUE(window.shown(UiKeys::exportProgressBanner));
    EXPECT_EQ(window.text(UiKeys::exportProgressBanner), "Preparing TXT export\u2026");
    EXPECT_FALSE(anyFormatEnabled());
    EXPECT_EQ(saveDialog()->folder(), QDir::homePath() + "/Documents") << "no export yet";
    state->exports()->onExportProgress(42, 100);
    EXPECT_EQ(window.text(UiKeys::exportProgressBanner), "Building TXT export \u2014 42%");

    const QString path = folder.filePath("ann.txt");
    saveDialog()->accept(path);
    ASSERT_TRUE(eventually([&] { return popupOpen(UiKeys::exportResultDialog); }));
    EXPECT_FALSE(window.shown(UiKeys::exportProgressBanner));
    EXPECT_TRUE(window.enabled(UiKeys::exportTxtButton));
    EXPECT_EQ(window.text(UiKeys::exportResultPath), "Saved to " + path);
    EXPECT_EQ(window.text(UiKeys::exportResultDigest), ExportIntegrity::hashFile(path));
    EXPECT_EQ(window.text(UiKeys::exportResultDigest).size(), 64);
    window.saveFrameIfAsked("export-result");

    // Open and Show in Folder hand the saved file to the desktop and close the dialog.
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportResultOpenButton));
    EXPECT_EQ(opened, QStringList{path});
    ASSERT_TRUE(eventually([&] { return !popupOpen(UiKeys::exportResultDialog); }));

    // The next export starts where the last one went; Enter on the dialog opens it too.
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportTxtButton));
    ASSERT_TRUE(asked());
    EXPECT_EQ(saveDialog()->folder(), folder.path());
    const QString second = folder.filePath("again.txt");
    saveDialog()->accept(second);
    ASSERT_TRUE(eventually([&] { return popupOpen(UiKeys::exportResultDialog); }));
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportResultShowInFolderButton));
    EXPECT_EQ(revealed, QStringList{second});
    ASSERT_TRUE(eventually([&] { return !popupOpen(UiKeys::exportResultDialog); }));
    EXPECT_EQ(outcome()->kind(), "");

    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::openExportFolder));
    EXPECT_EQ(opened.value(1), folder.path()) << "the folder of the last export";
}

TEST_F(ExportViewsTest, ALargeExportAsksFirstAndCancellingShowsExportCancelledForEightSeconds)
{
    ASSERT_NO_FATAL_FAILURE(show(kBea));
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportCsvButton));
    ASSERT_TRUE(eventually([&] { return popupOpen(UiKeys::exportPromptDialog); }));
    EXPECT_EQ(popupTitle(UiKeys::exportPromptDialog), "This CSV export may take a while");
    EXPECT_EQ(window.text(UiKeys::exportConfirmCancelButton), "Cancel");
    EXPECT_EQ(window.text(UiKeys::exportConfirmProceedButton), "Export anyway");
    EXPECT_FALSE(window.shown(UiKeys::exportConfirmWholeButton)) << "only offered with a range";
    EXPECT_FALSE(window.showing("1500 messages, 0 with images.\n\nA large export can take several minutes, and "
                                "longer again when it carries big attachments. To narrow it, add a Date range "
                                "filter in the sidebar and export again.")
                     .isEmpty());
    EXPECT_EQ(window.focusedKey(), UiKeys::exportConfirmProceedButton) << "Enter exports";
    window.saveFrameIfAsked("export-prompt");

    // Escape cancels: nothing runs, nothing is logged, and the notice stays for 8 s.
    window.press(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::exportCancelledNotice); }));
    EXPECT_FALSE(popupOpen(UiKeys::exportPromptDialog));
    EXPECT_EQ(window.text(UiKeys::exportCancelledNotice), "Export cancelled");
    EXPECT_FALSE(saveDialog()->isOpen());
    EXPECT_TRUE(loggedEvents().isEmpty()) << loggedEvents().join(' ').toStdString();
    EXPECT_EQ(noticeTimer->lastDelay, std::chrono::seconds(8));
    window.saveFrameIfAsked("export-cancelled");
    noticeTimer->fire();
    ASSERT_TRUE(eventually([&] { return !window.shown(UiKeys::exportCancelledNotice); }));

    // Enter on the question exports; cancelling the save dialog is "Export cancelled" too,
    // and its close button takes the notice away before its time.
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportCsvButton));
    ASSERT_TRUE(eventually([&] { return popupOpen(UiKeys::exportPromptDialog); }));
    window.press(Qt::Key_Return);
    ASSERT_TRUE(asked());
    saveDialog()->reject();
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::exportCancelledNotice); }));
    EXPECT_EQ(loggedEvents(), (QStringList{"export.started", "export.loaded", "export.cancelled"}));
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportNoticeCloseButton));
    EXPECT_FALSE(window.shown(UiKeys::exportCancelledNotice));
    EXPECT_FALSE(noticeTimer->isPending());
}

TEST_F(ExportViewsTest, ARangeLimitedExportOffersTheWholeConversation)
{
    ASSERT_NO_FATAL_FAILURE(show(kAnn));
    // The open conversation takes its range from the search's date filter.
    SearchProvider *search = state->search();
    search->addFilter(search->dateRangeFilter(kFirst.date(), kFirst.date().addDays(1)));
    ASSERT_TRUE(eventually([&] { return state->messages()->dateFrom().has_value(); }));
    ASSERT_TRUE(eventually([&] { return window.enabled(UiKeys::exportPdfButton); }));
    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportPdfButton));
    ASSERT_TRUE(eventually([&] { return popupOpen(UiKeys::exportPromptDialog); }));
    EXPECT_EQ(popupTitle(UiKeys::exportPromptDialog), "Export Feb 1, 2024 to Feb 2, 2024 only?");
    EXPECT_EQ(window.text(UiKeys::exportConfirmProceedButton), "Export the range");
    ASSERT_TRUE(window.shown(UiKeys::exportConfirmWholeButton));
    EXPECT_EQ(window.text(UiKeys::exportConfirmWholeButton), "Export the whole conversation");

    ASSERT_NO_FATAL_FAILURE(window.click(UiKeys::exportConfirmWholeButton));
    ASSERT_TRUE(asked());
    EXPECT_FALSE(state->messages()->dateFrom()) << "the whole conversation, without its range";
    saveDialog()->reject();
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::exportCancelledNotice); }));
}

TEST_F(ExportViewsTest, ARefusedOrFailedSaveExplainsItselfInADialog)
{
    const struct {
        const char *name;
        QString path;
        QString dialog;
        QString title;
        QString text; // empty: any text
    } cases[] = {
        {"inside the Messages folder", QDir::homePath() + "/Library/messages/Ann.txt", UiKeys::exportRefusedDialog,
         "Choose another folder", ExportLocation::refusedText()},
        {"a folder that is not there", "/nowhere/at/all/Ann.txt", UiKeys::exportFailedDialog, "Export Failed", {}},
    };
    ASSERT_NO_FATAL_FAILURE(show(kAnn));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(exportTxtTo(c.path));
        ASSERT_TRUE(eventually([&] { return popupOpen(c.dialog); }));
        EXPECT_EQ(popupTitle(c.dialog), c.title);
        EXPECT_FALSE(window.text(UiKeys::exportProblemText).isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(window.text(UiKeys::exportProblemText), c.text);
        }
        EXPECT_FALSE(popupOpen(UiKeys::exportResultDialog));
        EXPECT_FALSE(QFile::exists(c.path));
        EXPECT_EQ(window.focusedKey(), UiKeys::exportProblemOkButton);
        window.saveFrameIfAsked(c.dialog);
        window.press(Qt::Key_Return);
        ASSERT_TRUE(eventually([&] { return !popupOpen(c.dialog); }));
        EXPECT_EQ(outcome()->kind(), "");
    }
}
