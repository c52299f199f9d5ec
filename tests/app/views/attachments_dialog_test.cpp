// The attachments dialog over an index that answers at once: its figures and failure
// groups, Show in Folder, opening the conversation of a failed file, and closing.
#include "app/providers/provider_support.h"
#include "providers/attachment_index_status.h"
#include "providers/attachments_report.h"
#include "quick_test_window.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QLocale>
#include <QPromise>

#include <memory>

namespace {

// The alias is how the C++ side reaches the dialog, since a QML id cannot be looked up from
// outside. The state is a required property, so it has to be handed over when the scene is
// created, as openDialog() does.
constexpr char kScene[] = R"(
import QtQuick
import Larkvault
Item {
    id: scene
    required property AppState appState
    property alias dialog: dialog
    AttachmentsDialog {
        id: dialog
        appState: scene.appState
    }
}
)";

const QString kBroken = QStringLiteral("/home/ann/Messages/Attachments/ab/broken.docx");
const QString kGone = QStringLiteral("/home/ann/Messages/Attachments/cd/gone.heic");
const QString kLocked = QStringLiteral("/home/ann/Messages/Attachments/ef/locked.pdf");

// Each test calls openDialog(), which builds an AppState whose index holder comes from index(). A
// run started on that holder does no work: its callbacks and its promise are kept in the members
// below, and the test plays the indexer by calling and finishing them.
class AttachmentsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts hold "1,200" and "Mar 6, 2024 3:07 PM", which depend on the default
        // locale, so it is fixed before anything is formatted.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 chat = fixture.addChat("ann@example.com", {ann});
        // One message a day at 15:07, from March 5 to March 7.
        for (int i = 0; i < 3; ++i)
            fixture.addMessageToChat(
                chat, fixture.addMessage(MessageSpec()
                                             .text(QStringLiteral("Message %1").arg(i))
                                             .from(ann)
                                             .at(QDateTime(QDate(2024, 3, 5 + i), QTime(15, 7)))));
        // The second message added (i = 1, March 6). The number is written out, not taken from
        // addMessage(), so it holds only while the messages are numbered from 1 in the order they
        // are added.
        sentWithBroken = 2;
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // An index holder that never runs and answers the dialog from fixed rows.
    AttachmentIndexProvider *index(const DatabaseService &, bool)
    {
        // The figures are chosen so that each can be told apart on screen: 1200 read less 300 with
        // text gives the 900 shown as "No text in them". The three failure counts match the three
        // rows below, one for each state.
        AttachmentSummary summary;
        summary.indexed = 1200;
        summary.withText = 300;
        summary.byKind = {{AttachmentKind::photo, 12}, {AttachmentKind::pdf, 3}};
        summary.unreadable = 1;
        summary.passwordProtected = 1;
        summary.missing = 1;
        // The dialog groups these by state and puts the missing file last, so its order is broken,
        // locked, gone, not the order here.
        const QList<FailedAttachment> rows{
            {1, sentWithBroken, kBroken, IndexState::unreadable, std::nullopt},
            {2, 99, kGone, IndexState::missing, std::nullopt},
            {3, 98, kLocked, IndexState::passwordProtected, std::nullopt},
        };
        // Only the broken file's message has a place. Messages 99 and 98 are absent, so the dialog
        // has no conversation to open for those two files. The answer is the same whichever ids
        // are asked for.
        const QHash<qint64, MessagePlace> places{
            {sentWithBroken,
             {"ann@example.com", "ann@example.com", QDateTime(QDate(2024, 3, 6), QTime(15, 7)),
              sentWithBroken}}};
        return new AttachmentIndexProvider(
            AttachmentIndexSources{
                .run =
                    [this](AttachmentIndexer::OnBatch onBatch, AttachmentIndexer::OnStart onStart,
                           AttachmentIndexer::ShouldStop) {
                        // Kept so that the test can report progress itself, at the moment it
                        // chooses.
                        batchSaved = std::move(onBatch);
                        runStarted = std::move(onStart);
                        // Each run gets a new promise that replaces the last one, so a test should
                        // finish a run before it starts another: a QPromise destroyed unfinished
                        // cancels its future.
                        running = std::make_shared<QPromise<IndexRunReport>>();
                        running->start();
                        return running->future();
                    },
                .progress =
                    [] { return QtFuture::makeReadyFuture(IndexProgress{.indexed = 12, .firstPassComplete = true}); },
                .summary = [summary] { return QtFuture::makeReadyFuture(summary); },
                .failedAttachments =
                    [rows] {
                        // Naming the type makes the whole list one result. Left to deduce it, Qt
                        // would pick its overload for lists and give a future with one result for
                        // each row.
                        return QtFuture::makeReadyFuture<QList<FailedAttachment>>(
                            QList<FailedAttachment>(rows));
                    },
                .placeMessages =
                    [places](const QList<qint64> &) { return QtFuture::makeReadyFuture(places); },
                .index = std::nullopt},
            nullptr);
    }

    void openDialog()
    {
        state = std::make_unique<AppState>(
            DatabaseService(fixture.databasePath()), true, false, &contacts, FolderGrant(nullptr),
            std::make_shared<EmojiImages>(nullptr),
            [this](const DatabaseService &database, bool start) { return index(database, start); });
        // Waited for here, so that the conversations are loaded before a test clicks a row that
        // opens one.
        awaited(state->conversations()->loadConversations());
        // The engine needs the state before show() loads the scene that uses it.
        state->serveTo(window.view.engine());
        ASSERT_NO_FATAL_FAILURE(window.show(kScene, {{"appState", QVariant::fromValue(state.get())}}));
        auto *report = window.root()->findChild<AttachmentsReport *>();
        ASSERT_TRUE(report);
        // Set before the dialog opens, so that Show in Folder records the path and does not reach
        // the desktop.
        report->setReveal([this](const QString &path) { revealed.append(path); });
        QMetaObject::invokeMethod(dialog(), "open");
        ASSERT_TRUE(
            eventually([&] { return report->loaded() && window.shown(UiKeys::attachmentIndexDetailsDone); }));
    }
    QObject *dialog() const { return window.root()->property("dialog").value<QObject *>(); }
    // A Popup's "opened" turns false as soon as it starts to close, so tests can check it right
    // after a click without waiting for the exit transition.
    bool isOpen() const { return dialog()->property("opened").toBool(); }
    bool showsText(const QString &text) const { return !window.showing(text).isEmpty(); }

    // The order matters, as members are destroyed from last to first: the window goes before the
    // state its scene points to, and the state before the contacts and the database it was given.
    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    QuickTestWindow window;
    QStringList revealed;
    qint64 sentWithBroken = 0;
    // The run the index holder started last, held open by the test.
    AttachmentIndexer::OnBatch batchSaved;
    AttachmentIndexer::OnStart runStarted;
    std::shared_ptr<QPromise<IndexRunReport>> running;
};

TEST_F(AttachmentsDialogTest, ShowsTheFiguresAndEachFailureGroup)
{
    ASSERT_NO_FATAL_FAILURE(openDialog());
    const QString texts[] = {
        "Attachments",
        "Not read yet",
        "Read",
        "1,200",
        "With text found",
        "No text in them",
        "900",
        "Photos 12 \u00b7 PDFs 3",
        "Not read",
        "Not searchable (videos, voice messages, other formats)",
        "Couldn't be opened (1)",
        "The file is damaged, or was not fully downloaded.",
        "broken.docx",
        "ann@example.com \u00b7 Mar 6, 2024 3:07\u202fPM",
        "/home/ann/Messages/Attachments/ab",
        "Password-protected (1)",
        "These PDFs need a password to open.",
        "locked.pdf",
        "Not on this computer (1)",
        "gone.heic",
    };
    for (const QString &text : texts)
        EXPECT_TRUE(showsText(text)) << text.toStdString();
    // The group's heading reads "Not on this computer (1)", a different text, so only the figure
    // may match.
    EXPECT_EQ(window.showing("Not on this computer").size(), 1) << "the figure, under Not read";
    const QList<QQuickItem *> reveal = window.shownItems(UiKeys::attachmentIndexReveal);
    ASSERT_EQ(reveal.size(), 2) << "a file that is not here has no Show in Folder";
    EXPECT_EQ(reveal.first()->property("text").toString(), "Show in Folder");
    window.saveFrameIfAsked("attachments-dialog");

    window.click(reveal.first());
    window.click(reveal.last());
    EXPECT_EQ(revealed, (QStringList{kBroken, kLocked}));
    EXPECT_TRUE(isOpen());

    window.click(UiKeys::attachmentIndexDetailsDone);
    EXPECT_FALSE(isOpen());
}

TEST_F(AttachmentsDialogTest, ARowOpensTheConversationOfItsNewestCopy)
{
    ASSERT_NO_FATAL_FAILURE(openDialog());
    const QList<QQuickItem *> files = window.shownItems(UiKeys::attachmentIndexFile);
    ASSERT_EQ(files.size(), 3);

    // The missing file's message could not be placed: nothing happens.
    window.click(files.at(2));
    EXPECT_TRUE(isOpen());
    EXPECT_FALSE(state->messages()->hasConversation());

    window.click(files.at(0));
    EXPECT_FALSE(isOpen());
    // Closing is immediate but loading is not, so wait until the conversation is both set and done
    // loading before looking at what it focuses.
    ASSERT_TRUE(
        eventually([&] { return state->messages()->hasConversation() && !state->messages()->isLoading(); }));
    EXPECT_EQ(state->conversations()->selectedId(), "ann@example.com");
    EXPECT_EQ(state->messages()->handleIdText(), "ann@example.com");
    EXPECT_EQ(state->messages()->focusRowIdValue(), QVariant(sentWithBroken));
    EXPECT_FALSE(state->messages()->highlightQueryValue().isValid()) << "no words marked";
}

TEST_F(AttachmentsDialogTest, TheProgressLineFollowsTheReadingWhileItIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(openDialog());
    // The progress given at opening has the first pass complete and nothing pending, so no notice
    // is due yet.
    EXPECT_TRUE(window.showing(AttachmentIndexTexts::readingNotice(2, 12)).isEmpty());

    state->attachmentIndex()->start();
    // Shows that start() reached the run source; calling an empty std::function would throw.
    ASSERT_TRUE(runStarted);
    // The total is what is read plus what is pending: 2 + 10 = 12.
    runStarted(IndexProgress{.pending = 10, .indexed = 2});
    EXPECT_TRUE(eventually([&] { return showsText(AttachmentIndexTexts::readingNotice(2, 12)); }));
    // Read at a pace that makes the rest take long enough to show at once.
    batchSaved(IndexBatchProgress{.done = 7, .toRead = 12, .remaining = 5, .msPerAttachment = 10000});
    EXPECT_TRUE(eventually([&] { return showsText(AttachmentIndexTexts::readingNotice(7, 12)); }));

    IndexRunReport firstPass;
    firstPass.completed = true;
    firstPass.first = true;
    // The result has to go in before finish(), since a finished future takes no more.
    running->addResult(firstPass);
    running->finish();
    EXPECT_TRUE(eventually([&] { return !showsText(AttachmentIndexTexts::readingNotice(7, 12)); }));

    // A later run that will take a while: the plain count still to read.
    state->attachmentIndex()->runNow();
    // runNow() went through the run source again, so this is the new run's callback and "running"
    // is its new promise. With the first pass complete, the notice counts only the 3 pending,
    // without a total.
    runStarted(IndexProgress{.pending = 3, .indexed = 9, .firstPassComplete = true});
    EXPECT_TRUE(eventually([&] { return showsText(QStringLiteral("Reading 3 attachments")); }));
    EXPECT_TRUE(isOpen());
    running->addResult(IndexRunReport{});
    running->finish();
}

TEST_F(AttachmentsDialogTest, EscapeAndEnterClose)
{
    // Every key gets a newly opened dialog, because the one before has been closed.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ASSERT_NO_FATAL_FAILURE(openDialog());
        window.press(key);
        EXPECT_FALSE(isOpen()) << key;
    }
}

} // namespace
