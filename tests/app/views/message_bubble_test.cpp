// Bubbles of an open conversation in the whole window: the context menus of text,
// picture, shared-link and file messages (the reply command only with a handler), the
// hand-off confirmation, pictures that fall back to their file row, and a missing
// attachment that says so without starting any process.
#include "chatdb/plist_builder.h"
#include "root_view.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/shell.h"
#include "shell/ui_keys.h"
#include "support/chat_db_fixture.h"
#include "support/png_bytes.h"

#include <QLocale>

#include <algorithm>

namespace {

class MessageBubbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Shell::setRunners(
            [this](const QString &program, const QStringList &arguments) {
                started.append(QStringList{program} + arguments);
                return ProcessResult{.exitCode = 0, .standardOutput = {}, .standardError = {}, .startError = std::nullopt};
            },
            [this](const QString &program, const QStringList &arguments) {
                started.append(QStringList{program} + arguments);
                return QtFuture::makeReadyFuture(
                    ProcessResult{.exitCode = 0, .standardOutput = {}, .standardError = {}, .startError = std::nullopt});
            });
        const qint64 ann = fixture.addHandle("ann@example.com");
        const qint64 chat = fixture.addChat("ann@example.com", {ann});
        const QDateTime at(QDate(2024, 3, 5), QTime(15, 7));
        int minute = 0;
        const auto add = [&](MessageSpec message, std::optional<AttachmentSpec> file = std::nullopt) {
            const qint64 row = fixture.addMessage(message.from(ann).at(at.addSecs(60 * minute++)));
            if (file)
                paths[row] = fixture.addAttachment(row, *file).path;
            fixture.addMessageToChat(chat, row);
            return row;
        };
        text = add(MessageSpec().text("Lunch at noon? https://example.com/menu"));
        picture = add(MessageSpec(), AttachmentSpec{.fileName = "beach d\u00eda #1.png", .mimeType = "image/png",
                                                    .contents = pngBytes(QSize(300, 200), Qt::darkCyan)});
        brokenPicture = add(MessageSpec(), AttachmentSpec{.fileName = "torn.jpg", .mimeType = "image/jpeg",
                                                          .contents = QByteArray("not a picture")});
        missingPicture = add(MessageSpec(), AttachmentSpec{.fileName = "IMG_0001.HEIC", .mimeType = "image/heic",
                                                           .contents = std::nullopt});
        link = add(MessageSpec(),
                   AttachmentSpec{.fileName = "A1B2.pluginPayloadAttachment",
                                  .mimeType = std::nullopt,
                                  .contents = chatdb::sharedLinkArchive({.originalUrl = "https://example.org/story",
                                                                         .url = std::nullopt,
                                                                         .title = "Story",
                                                                         .siteName = "Example"})});
        file = add(MessageSpec(), AttachmentSpec{.fileName = "report.pdf", .mimeType = "application/pdf",
                                                 .contents = QByteArray("%PDF-1.4")});
        missingFile = add(MessageSpec(), AttachmentSpec{.fileName = "gone.pdf", .mimeType = "application/pdf",
                                                        .contents = std::nullopt});
    }
    void TearDown() override
    {
        Shell::setRunners({}, {});
        QLocale::setDefault(QLocale::c());
    }

    // The window with the conversation open; handler is the fake desktop's application
    // for the conversation's addresses, if any.
    void open(std::optional<QString> handler)
    {
        state = std::make_unique<AppState>(DatabaseService(fixture.databasePath()), true, false, &contacts,
                                           FolderGrant(nullptr), std::make_shared<EmojiImages>(nullptr),
                                           idleIndexing);
        state->handOff()->setHandlerLookup(
            [handler](const QString &) { return QtFuture::makeReadyFuture(handler); });
        state->handOff()->setOpener([this](const QString &url) { handedOff.append(url); });
        ASSERT_NO_FATAL_FAILURE(window.show(state.get()));
        ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::conversationTile("ann@example.com")); }));
        window.click(UiKeys::conversationTile("ann@example.com"));
        ASSERT_TRUE(eventually([&] {
            return window.shown(UiKeys::messageBubble(text)) && state->handOff()->available() == handler.has_value();
        }));
        ASSERT_NO_FATAL_FAILURE(bringIntoView(text));
    }

    QQuickItem *inBubble(qint64 row, const QString &key) const
    {
        return find(window.item(UiKeys::messageBubble(row)), key);
    }
    // The list scrolled so that the bubble is in view.
    void bringIntoView(qint64 row)
    {
        auto *list = window.item(UiKeys::messageList);
        for (int i = 0; i < state->messages()->count(); ++i) {
            if (state->messages()->model()->data(state->messages()->model()->index(i),
                                                 MessageListModel::RowIdRole) == row)
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1 /* ListView.Center */));
        }
        ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::messageBubble(row)); }));
    }
    void rightClick(QQuickItem *target, QPointF at = {-1, -1})
    {
        ASSERT_TRUE(target);
        if (at.x() < 0)
            at = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(&window.view, Qt::RightButton, {}, target->mapToScene(at).toPoint());
    }
    // The texts of the items of the menu that is open.
    QStringList menuItems() const
    {
        QStringList texts;
        collectMenuItems(window.view.contentItem(), texts);
        return texts;
    }
    void closeMenus() { QTest::keyClick(&window.view, Qt::Key_Escape); }
    // A frame of the window, for looking at the screen by hand.
    void saveFrameIfAsked(const QString &name)
    {
        const QString folder = qEnvironmentVariable("LVT_VIEW_TEST_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.view.grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    static QQuickItem *find(QQuickItem *item, const QString &key)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == key && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, key))
                return found;
        return nullptr;
    }
    static void collectMenuItems(QQuickItem *item, QStringList &texts)
    {
        if (!item || !item->isVisible())
            return;
        if (item->inherits("QQuickMenuItem") && item->height() > 0)
            texts.append(item->property("text").toString());
        for (QQuickItem *child : item->childItems())
            collectMenuItems(child, texts);
    }

    ChatDbFixture fixture;
    ContactLookupService contacts;
    std::unique_ptr<AppState> state;
    RootView window;
    QHash<qint64, QString> paths;
    QList<QStringList> started;
    QStringList handedOff;
    qint64 text = 0, picture = 0, brokenPicture = 0, missingPicture = 0, link = 0, file = 0, missingFile = 0;
};

// Whether the bubble's box shows the amber ring of the message the conversation was opened at.
bool hasFocusRing(QQuickItem *box)
{
    const auto children = box->childItems();
    return std::any_of(children.cbegin(), children.cend(), [](QQuickItem *child) {
        return child->isVisible() && child->property("color").value<QColor>() == QColor(0xff, 0xb3, 0x00);
    });
}

const QStringList kAttachmentMenu{"Open", "Preview", "Save a copy\u2026", "Show in Folder"};

TEST_F(MessageBubbleTest, MenusWithoutAHandlerHaveNoReplyCommand)
{
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    ASSERT_NO_FATAL_FAILURE(rightClick(inBubble(text, UiKeys::bubbleText)));
    EXPECT_EQ(menuItems(), (QStringList{"Copy", "Select All"}));
    closeMenus();

    // Outside the text and attachment the bubble has no menu at all.
    ASSERT_NO_FATAL_FAILURE(bringIntoView(text));
    ASSERT_NO_FATAL_FAILURE(rightClick(inBubble(text, UiKeys::bubbleBox), QPointF(4, 4)));
    EXPECT_EQ(menuItems(), QStringList());

    for (const qint64 row : {picture, link, file}) {
        ASSERT_NO_FATAL_FAILURE(bringIntoView(row));
        const QString key = row == picture ? UiKeys::bubblePicture.toString()
                          : row == link    ? UiKeys::bubbleLink.toString()
                                           : UiKeys::bubbleFileRow.toString();
        // A picture shows its loading box until it is decoded.
        ASSERT_TRUE(eventually([&] { return inBubble(row, key) != nullptr; })) << key.toStdString();
        ASSERT_NO_FATAL_FAILURE(rightClick(inBubble(row, key)));
        EXPECT_EQ(menuItems(), kAttachmentMenu) << key.toStdString();
        saveFrameIfAsked("bubble-menu-" + key);
        closeMenus();
    }
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(MessageBubbleTest, WithAHandlerTheReplyCommandNamesIt)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Texter")));
    ASSERT_NO_FATAL_FAILURE(rightClick(inBubble(text, UiKeys::bubbleText)));
    EXPECT_EQ(menuItems(), (QStringList{"Copy", "Select All", "Reply in Texter\u2026"}));
    closeMenus();

    ASSERT_NO_FATAL_FAILURE(bringIntoView(text));
    QQuickItem *box = inBubble(text, UiKeys::bubbleBox);
    ASSERT_NO_FATAL_FAILURE(rightClick(box, QPointF(4, 4)));
    EXPECT_EQ(menuItems(), QStringList{"Reply in Texter\u2026"});
    ASSERT_TRUE(window.shown(UiKeys::replyInMessagesMenuItem));
    // At the pointer, not where the platform last saw the cursor.
    const QPointF clicked = box->mapToScene(QPointF(4, 4));
    const QPointF menu = window.item(UiKeys::replyInMessagesMenuItem)->mapToScene(QPointF(0, 0));
    EXPECT_LT(QLineF(clicked, menu).length(), 40) << menu.x() << "," << menu.y();
    saveFrameIfAsked("bubble-reply-menu");
    window.click(UiKeys::replyInMessagesMenuItem);
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::replyInMessagesConfirmButton); }));
    EXPECT_EQ(window.text(UiKeys::replyInMessagesConfirmButton), "Open Texter");
    EXPECT_EQ(window.item(UiKeys::replyInMessagesDialog)->property("title").toString(), "Reply in Texter");
    saveFrameIfAsked("bubble-reply-dialog");

    // Cancel hands nothing over; confirming opens the conversation's address.
    window.click(UiKeys::replyInMessagesCancelButton);
    ASSERT_TRUE(eventually([&] { return !window.shown(UiKeys::replyInMessagesCancelButton); }));
    EXPECT_TRUE(handedOff.isEmpty());
    // Escape closes it the same way; Enter confirms.
    const auto ask = [&] {
        ASSERT_NO_FATAL_FAILURE(bringIntoView(text));
        ASSERT_NO_FATAL_FAILURE(rightClick(inBubble(text, UiKeys::bubbleBox), QPointF(4, 4)));
        window.click(UiKeys::replyInMessagesMenuItem);
        ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::replyInMessagesConfirmButton); }));
    };
    ASSERT_NO_FATAL_FAILURE(ask());
    QTest::keyClick(&window.view, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !window.shown(UiKeys::replyInMessagesConfirmButton); }));
    EXPECT_TRUE(handedOff.isEmpty());
    ASSERT_NO_FATAL_FAILURE(ask());
    QTest::keyClick(&window.view, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !window.shown(UiKeys::replyInMessagesConfirmButton); }));
    EXPECT_EQ(handedOff, QStringList{"imessage:ann@example.com"});

    // The attachment menu stays as it was.
    ASSERT_NO_FATAL_FAILURE(bringIntoView(file));
    ASSERT_NO_FATAL_FAILURE(rightClick(inBubble(file, UiKeys::bubbleFileRow)));
    EXPECT_EQ(menuItems(), kAttachmentMenu);
}

TEST_F(MessageBubbleTest, PicturesThatCannotBeShownFallBackToTheirFileRow)
{
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    ASSERT_NO_FATAL_FAILURE(bringIntoView(picture));
    ASSERT_TRUE(eventually([&] { return inBubble(picture, UiKeys::bubblePicture) != nullptr; }));
    EXPECT_GT(inBubble(picture, UiKeys::bubblePicture)->height(), 0);
    EXPECT_FALSE(inBubble(picture, UiKeys::bubbleFileRow));

    for (const qint64 row : {brokenPicture, missingPicture}) {
        ASSERT_NO_FATAL_FAILURE(bringIntoView(row));
        ASSERT_TRUE(eventually([&] { return inBubble(row, UiKeys::bubbleFileRow) != nullptr; })) << row;
        EXPECT_FALSE(inBubble(row, UiKeys::bubblePicture)) << row;
        EXPECT_FALSE(inBubble(row, UiKeys::bubblePictureLoading)) << "no empty box";
    }
    saveFrameIfAsked("bubble-pictures");
}

TEST_F(MessageBubbleTest, AMissingAttachmentSaysSoAndStartsNoProcess)
{
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    ASSERT_NO_FATAL_FAILURE(bringIntoView(missingFile));
    QQuickItem *row = inBubble(missingFile, UiKeys::bubbleFileRow);
    ASSERT_TRUE(row);
    QTest::mouseClick(&window.view, Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::attachmentNotice); }));
    saveFrameIfAsked("bubble-missing-notice");
    EXPECT_EQ(AppState::servedTo(window.view.engine())->attachmentActions()->notice(),
              "That attachment is no longer on this computer.\n" + paths.value(missingFile));

    // Show in Folder from its menu: the same notice, and still nothing started.
    ASSERT_NO_FATAL_FAILURE(rightClick(row));
    window.click(UiKeys::attachmentMenuReveal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.shown(UiKeys::attachmentNotice));
    EXPECT_TRUE(started.isEmpty()) << started.value(0).join(' ').toStdString();

    // A file that is there opens with the desktop's application.
    ASSERT_NO_FATAL_FAILURE(bringIntoView(file));
    QQuickItem *present = inBubble(file, UiKeys::bubbleFileRow);
    QTest::mouseClick(&window.view, Qt::LeftButton, {},
                      present->mapToScene(QPointF(present->width() / 2, present->height() / 2)).toPoint());
    ASSERT_TRUE(eventually([&] { return !started.isEmpty(); }));
    EXPECT_EQ(started, (QList<QStringList>{{"xdg-open", paths.value(file)}}));
}

TEST_F(MessageBubbleTest, APictureOpensInThePreviewPanel)
{
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    ASSERT_NO_FATAL_FAILURE(bringIntoView(picture));
    ASSERT_TRUE(eventually([&] { return inBubble(picture, UiKeys::bubblePicture) != nullptr; }));
    QQuickItem *shown = inBubble(picture, UiKeys::bubblePicture);
    QTest::mouseClick(&window.view, Qt::LeftButton, {},
                      shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)).toPoint());
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::previewImage); }));
    EXPECT_EQ(window.text(UiKeys::previewTitle), "beach d\u00eda #1.png");
    EXPECT_FALSE(window.shown(UiKeys::previewNone));
    QQuickItem *panel = window.item(UiKeys::previewWindow);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 1280 * 0.52);
    EXPECT_EQ(panel->height(), 800 * 0.78);
    saveFrameIfAsked("bubble-preview");

    QTest::keyClick(&window.view, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !window.shown(UiKeys::previewImage); }));
    EXPECT_EQ(AppState::servedTo(window.view.engine())->attachmentActions()->previewPath(), "");
    EXPECT_TRUE(started.isEmpty());
}

// Opened at a search hit: that bubble has the ring and marks the words; the others
// have neither.
TEST_F(MessageBubbleTest, TheHitIsRingedAndMarked)
{
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    awaited(state->messages()->openAt("ann@example.com", text, QVariant(), false, {"ann@example.com"}, "NOON"));
    ASSERT_TRUE(eventually([&] { return window.shown(UiKeys::messageBubble(text)); }));
    ASSERT_NO_FATAL_FAILURE(bringIntoView(text));
    const QString marked = window.item(UiKeys::messageBubble(text))->property("richText").toString();
    EXPECT_TRUE(marked.contains("Lunch at <span style=\"background-color:#ffe066;color:#000000;font-weight:600\">"
                                "noon</span>?"))
        << marked.toStdString();
    EXPECT_TRUE(marked.contains("<a href=\"https://example.com/menu\"")) << marked.toStdString();
    EXPECT_TRUE(hasFocusRing(inBubble(text, UiKeys::bubbleBox)));
    ASSERT_NO_FATAL_FAILURE(bringIntoView(file));
    EXPECT_FALSE(hasFocusRing(inBubble(file, UiKeys::bubbleBox)));
    saveFrameIfAsked("bubble-hit");
}

} // namespace
