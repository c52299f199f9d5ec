// The attachments dialog over an index that answers at once: its figures and failure
// groups, Show in Folder, opening the conversation of a failed file, and closing.
#include "app/providers/provider_support.h"
#include "providers/attachments_report.h"
#include "quick_test_window.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"

#include <QLocale>

namespace {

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

class AttachmentsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 chat = fixture.addChat("ann@example.com", {ann});
        for (int i = 0; i < 3; ++i)
            fixture.addMessageToChat(
                chat, fixture.addMessage(MessageSpec()
                                             .text(QStringLiteral("Message %1").arg(i))
                                             .from(ann)
                                             .at(QDateTime(QDate(2024, 3, 5 + i), QTime(15, 7)))));
        sentWithBroken = 2;
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // An index holder that never runs and answers the dialog from fixed rows.
    AttachmentIndexProvider *index(const DatabaseService &, bool)
    {
        AttachmentSummary summary;
        summary.indexed = 1200;
        summary.withText = 300;
        summary.byKind = {{AttachmentKind::photo, 12}, {AttachmentKind::pdf, 3}};
        summary.unreadable = 1;
        summary.missing = 1;
        const QList<FailedAttachment> rows{
            {1, sentWithBroken, kBroken, IndexState::unreadable, std::nullopt},
            {2, 99, kGone, IndexState::missing, std::nullopt},
        };
        const QHash<qint64, MessagePlace> places{
            {sentWithBroken,
             {"ann@example.com", "ann@example.com", QDateTime(QDate(2024, 3, 6), QTime(15, 7)),
              sentWithBroken}}};
        return new AttachmentIndexProvider(
            AttachmentIndexSources{
                .run = {},
                .progress = {},
                .summary = [summary] { return QtFuture::makeReadyFuture(summary); },
                .failedAttachments =
                    [rows] {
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
        awaited(state->conversations()->loadConversations());
        state->serveTo(window.view.engine());
        ASSERT_NO_FATAL_FAILURE(window.show(kScene, {{"appState", QVariant::fromValue(state.get())}}));
        auto *report = window.root()->findChild<AttachmentsReport *>();
        ASSERT_TRUE(report);
        report->setReveal([this](const QString &path) { revealed.append(path); });
        QMetaObject::invokeMethod(dialog(), "open");
        ASSERT_TRUE(
            eventually([&] { return report->loaded() && window.shown(UiKeys::attachmentIndexDetailsDone); }));
    }
    QObject *dialog() const { return window.root()->property("dialog").value<QObject *>(); }
    bool isOpen() const { return dialog()->property("opened").toBool(); }
    bool showsText(const QString &text) const { return !window.showing(text).isEmpty(); }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    QuickTestWindow window;
    QStringList revealed;
    qint64 sentWithBroken = 0;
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
        "Not on this computer (1)",
        "gone.heic",
    };
    for (const QString &text : texts)
        EXPECT_TRUE(showsText(text)) << text.toStdString();
    EXPECT_EQ(window.showing("Not on this computer").size(), 1) << "the figure, under Not read";
    const QList<QQuickItem *> reveal = window.shownItems(UiKeys::attachmentIndexReveal);
    ASSERT_EQ(reveal.size(), 1) << "a file that is not here has no Show in Folder";
    EXPECT_EQ(reveal.first()->property("text").toString(), "Show in Folder");
    window.saveFrameIfAsked("attachments-dialog");

    window.click(reveal.first());
    EXPECT_EQ(revealed, QStringList{kBroken});
    EXPECT_TRUE(isOpen());

    window.click(UiKeys::attachmentIndexDetailsDone);
    EXPECT_FALSE(isOpen());
}

TEST_F(AttachmentsDialogTest, ARowOpensTheConversationOfItsNewestCopy)
{
    ASSERT_NO_FATAL_FAILURE(openDialog());
    const QList<QQuickItem *> files = window.shownItems(UiKeys::attachmentIndexFile);
    ASSERT_EQ(files.size(), 2);

    // The missing file's message could not be placed: nothing happens.
    window.click(files.at(1));
    EXPECT_TRUE(isOpen());
    EXPECT_FALSE(state->messages()->hasConversation());

    window.click(files.at(0));
    EXPECT_FALSE(isOpen());
    ASSERT_TRUE(
        eventually([&] { return state->messages()->hasConversation() && !state->messages()->isLoading(); }));
    EXPECT_EQ(state->conversations()->selectedId(), "ann@example.com");
    EXPECT_EQ(state->messages()->handleIdText(), "ann@example.com");
    EXPECT_EQ(state->messages()->focusRowIdValue(), QVariant(sentWithBroken));
    EXPECT_FALSE(state->messages()->highlightQueryValue().isValid()) << "no words marked";
}

TEST_F(AttachmentsDialogTest, EscapeAndEnterClose)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ASSERT_NO_FATAL_FAILURE(openDialog());
        window.press(key);
        EXPECT_FALSE(isOpen()) << key;
    }
}

} // namespace
