// Bubbles of rows that are not plain text: reaction chips with their counts and who gave
// them, a reply's header that opens the message it answers (and one whose original is
// gone, which does not), a group event as a notice without a bubble, and a message with
// several pictures, each opening on its own.
#include "chat_view.h"
#include "services/platform/shell.h"
#include "support/png_bytes.h"

#include <QAccessible>
#include <QQmlProperty>

namespace {

// The handle is the one SetUp() stores for the sender of the incoming messages. The owner has no
// handle or name and is told apart by isMe alone; the window words it as "Me".
const MessagePerson kMom{.isMe = false, .handle = "+12025550143", .name = "Mom"};
const MessagePerson kMe{.isMe = true, .handle = {}, .name = {}};
// The variation selector U+FE0F is part of the string. Chips are looked up by their emoji, so the
// same two code points must be used in the reaction and in the key.
const QString kHeart = QStringLiteral("\u2764\uFE0F");
const QString kLaugh = QStringLiteral("\U0001F602");

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

// SetUp() writes one conversation of plain rows and keeps the row id of each special one.
// showDecorated() then loads it and turns those rows into a reply, an event, a card and so on
// before the model gets them. Tests find a bubble by its row id, after bringing it into view.
class BubbleKindsTest : public ChatViewTest {
protected:
    void SetUp() override
    {
        ChatViewTest::SetUp();
        // Nothing is started for real: a voice message would open in the desktop's player.
        const auto record = [this](const QString &program, const QStringList &arguments) {
            // Program and arguments go into one list, so a test can compare the whole command at
            // once.
            started.append(QStringList{program} + arguments);
            return ProcessResult{
                .exitCode = 0, .standardOutput = {}, .standardError = {}, .startError = std::nullopt};
        };
        // Shell has one runner that returns its result and one that returns a future; both end in
        // the same record. The ready future means the caller has nothing to wait for.
        Shell::setRunners(record, [record](const QString &program, const QStringList &arguments) {
            return QtFuture::makeReadyFuture(record(program, arguments));
        });
        const qint64 mom = fixture.addHandle("+12025550143");
        const qint64 chat = fixture.addChat("+12025550143", {mom});
        const QDateTime at(QDate(2024, 3, 5), QTime(9, 0));
        int minute = 0;
        const auto add = [&](MessageSpec message) {
            // Each message is a minute later than the one before, so the order of the add() calls
            // is the order of the conversation: the original at 9:00, the fillers from 9:01 to
            // 9:30, the pictures last at 9:37.
            const qint64 row = fixture.addMessage(message.at(at.addSecs(60 * minute++)));
            fixture.addMessageToChat(chat, row);
            return row;
        };
        // The oldest row, with 30 fillers after it, so that it is far from the newest messages and
        // opening it from the reply has to move the list.
        original = add(MessageSpec().text("spaced out").fromMe());
        for (int i = 0; i < 30; ++i)
            add(MessageSpec().text(QStringLiteral("filler %1").arg(i)).from(mom));
        // No text, only the audio file. Its four bytes are no real recording, which is enough
        // because the player is never started.
        voice = add(MessageSpec().from(mom));
        voiceFile = fixture
                        .addAttachment(voice, {.fileName = "Audio Message.caf",
                                               .mimeType = "audio/x-caf",
                                               .contents = QByteArray("caff")})
                        .path;
        // U+FFFC is the placeholder character stored where an object stands in the text. The
        // card's test checks that it does not show up as text.
        card = add(MessageSpec().text(QStringLiteral("\uFFFC")).fromMe());
        notes = add(MessageSpec().text("on my way").fromMe());
        reply = add(MessageSpec().text("me too").from(mom));
        orphan = add(MessageSpec().text("what was that about?").from(mom));
        // Stored as an empty message; showDecorated() makes it a group event.
        notice = add(MessageSpec().from(mom));
        pictures = add(MessageSpec().from(mom));
        // A real picture, since the grid's test waits until both images are decoded. The PDF below
        // needs only its first bytes because it is listed as a file.
        beach = fixture
                    .addAttachment(pictures, {.fileName = "beach.png",
                                              .mimeType = "image/png",
                                              .contents = pngBytes(QSize(240, 160), Qt::darkCyan)})
                    .path;
        dunes = fixture
                    .addAttachment(pictures, {.fileName = "dunes.png",
                                              .mimeType = "image/png",
                                              .contents = pngBytes(QSize(240, 160), Qt::darkYellow)})
                    .path;
        report = fixture
                     .addAttachment(pictures, {.fileName = "report.pdf",
                                               .mimeType = "application/pdf",
                                               .contents = QByteArray("%PDF-1.4")})
                     .path;
    }

    void TearDown() override
    {
        // The recorders hold a pointer to this test object, so they must not stay set in Shell
        // after it is gone.
        Shell::setRunners({}, {});
        ChatViewTest::TearDown();
    }

    // The conversation's messages with their reactions, replies, events and cards set by
    // hand, so that what the window does with them is seen apart from how they are read.
    void showDecorated()
    {
        ASSERT_NO_FATAL_FAILURE(show());
        ASSERT_NO_FATAL_FAILURE(open("+12025550143"));
        // A copy to edit: the changes reach the window only through the model updates below.
        QList<Message> rows = messages()->messages();
        for (Message &message : rows) {
            // Two hearts from different people with a laugh between them. The window should fold
            // them into a heart chip that counts 2, followed by a laugh chip without a number.
            if (message.rowid == original)
                message.reactions = {{.type = 2000, .emoji = kHeart, .sender = kMom},
                                     {.type = 2003, .emoji = kLaugh, .sender = kMom},
                                     {.type = 2000, .emoji = kHeart, .sender = kMe}};
            // The row id is what lets the header open the original.
            if (message.rowid == reply)
                message.replyTo =
                    ReplyQuote{.guid = "G", .rowid = original, .sender = kMe, .firstLine = "spaced out"};
            // Without a row id the original counts as gone, and the header has nothing to open.
            if (message.rowid == orphan)
                message.replyTo =
                    ReplyQuote{.guid = "H", .rowid = std::nullopt, .sender = {}, .firstLine = {}};
            // An item type of 2 with a title is a rename, shown as "Mom named the conversation"
            // and the title. The sender's name is set here because the notice begins with it.
            if (message.rowid == notice) {
                message.kind = MessageKind::GroupEvent;
                message.senderName = "Mom";
                message.groupEvent = GroupEvent{.itemType = 2, .title = "Ski Trip 2025"};
            }
            if (message.rowid == voice) {
                message.isVoice = true;
                message.voiceSeconds = 12;
            }
            if (message.rowid == card) {
                message.kind = MessageKind::AppMessage;
                message.app = AppCard{.appName = "Apple Pay", .caption = "Sent $20 with Apple Pay."};
            }
            // One bubble carries an effect, a service mark and a stray reaction, so a single row
            // covers all three. The stray reaction brings its stored text because there is no
            // message to show it on.
            if (message.rowid == notes) {
                message.effect = "com.apple.messages.effect.CKConfettiEffect";
                message.service = "SMS";
                message.strayReactions = {{.type = 2001,
                                           .emoji = "\U0001F44D",
                                           .sender = kMom,
                                           .storedText = QStringLiteral("Liked \u201Cold news\u201D")}};
            }
            // The order here gives the numbers used by bubbleAttachment(): 0 and 1 are the
            // pictures, 2 is the PDF.
            if (message.rowid == pictures)
                message.attachments = {{.name = "beach.png", .mimeType = "image/png", .path = beach},
                                       {.name = "dunes.png", .mimeType = "image/png", .path = dunes},
                                       {.name = "report.pdf", .mimeType = "application/pdf", .path = report}};
        }
        MessageListModel *model = messages()->model();
        // Emptied first, so that the altered rows come in as new ones and the bubbles are built
        // from them.
        model->update({}, messages()->newestFirst(), std::nullopt);
        model->update(rows, messages()->newestFirst(), std::nullopt);
        // New rows mean a new layout; tests measure positions and click on them, so wait until the
        // list has settled where it stands.
        ASSERT_TRUE(eventually([this] { return list()->property("placed").toBool(); }));
    }

    // Uses ASSERT, which leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void clickOn(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(item);
        // Pending layout is finished first; otherwise the centre computed below could be where the
        // item used to be.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&root.view));
        QTest::mouseClick(&root.view, button, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Looks only at direct children and returns the first label's text, or an empty string when
    // there is none. inherits() also accepts QML types built on Label.
    static QString labelText(QQuickItem *item)
    {
        for (QQuickItem *child : item->childItems())
            if (child->inherits("QQuickLabel"))
                return child->property("text").toString();
        return {};
    }
    // The state is asked of the engine, so this is the same object that the QML uses.
    AttachmentActions *actions() { return AppState::servedTo(root.view.engine())->attachmentActions(); }

    qint64 original = 0, reply = 0, orphan = 0, notice = 0, pictures = 0, voice = 0, card = 0, notes = 0;
    QList<QStringList> started;
    QString beach, dunes, report, voiceFile;
};

TEST_F(BubbleKindsTest, ReactionChipsCountAndNameWhoReacted)
{
    ASSERT_NO_FATAL_FAILURE(showDecorated());
    ASSERT_NO_FATAL_FAILURE(bringIntoView(original));
    QQuickItem *heart = inBubble(original, UiKeys::bubbleReaction(kHeart));
    QQuickItem *laugh = inBubble(original, UiKeys::bubbleReaction(kLaugh));
    ASSERT_TRUE(heart && heart->isVisible());
    ASSERT_TRUE(laugh && laugh->isVisible());
    // The number appears only from two on: the heart has 2 senders, the laugh 1 and so no number.
    EXPECT_EQ(labelText(heart), kHeart + " 2");
    EXPECT_EQ(labelText(laugh), kLaugh);
    EXPECT_EQ(accessibleName(heart), kHeart + " from Mom, Me");
    // ToolTip.text is an attached property, which property() does not find by that name.
    // QQmlProperty resolves it with the item's QML context, where the ToolTip type is imported.
    EXPECT_EQ(QQmlProperty(heart, "ToolTip.text", qmlContext(heart)).read().toString(), "Mom, Me");
    // On the bubble's lower edge, in the order first given.
    QQuickItem *box = inBubble(original, UiKeys::bubbleBox);
    // Scene y grows downwards, so the chip's top lies above the box's bottom edge: the two
    // overlap.
    EXPECT_LT(heart->mapToScene(QPointF(0, 0)).y(), box->mapToScene(QPointF(0, box->height())).y());
    EXPECT_LT(heart->mapToScene(QPointF(0, 0)).x(), laugh->mapToScene(QPointF(0, 0)).x());
    saveFrameIfAsked("kinds-reactions");
    // A message without reactions has no chips.
    ASSERT_NO_FATAL_FAILURE(bringIntoView(reply));
    QQuickItem *none = inBubble(reply, UiKeys::bubbleReactions);
    // Both ways of showing nothing are accepted, no item at all or a hidden one.
    EXPECT_TRUE(!none || !none->isVisible());
}

TEST_F(BubbleKindsTest, AReplyHeaderOpensItsOriginal)
{
    ASSERT_NO_FATAL_FAILURE(showDecorated());
    ASSERT_NO_FATAL_FAILURE(bringIntoView(reply));
    QQuickItem *header = inBubble(reply, UiKeys::bubbleReplyHeader);
    ASSERT_TRUE(header && header->isVisible());
    EXPECT_EQ(accessibleName(header), "\u21B3 reply to Me: \u201Cspaced out\u201D");
    // Above the bubble it belongs to.
    EXPECT_LT(sceneY(header), sceneY(inBubble(reply, UiKeys::bubbleBox)));
    ASSERT_NO_FATAL_FAILURE(clickOn(header));
    // Opening the original makes it the focused row. Waiting for settled() too keeps the next
    // check from running while the list is still moving.
    ASSERT_TRUE(eventually([this] { return settled() && messages()->focusRowId() == original; }));
    // The oldest message, at the far end of the list: still in sight.
    ASSERT_TRUE(eventually([this] { return onScreen(original); }));
    EXPECT_FALSE(messages()->targetMissing());
    saveFrameIfAsked("kinds-reply-opened");
}

TEST_F(BubbleKindsTest, AReplyHeaderOpensByKeyAndNotWhenTheOriginalIsGone)
{
    ASSERT_NO_FATAL_FAILURE(showDecorated());
    ASSERT_NO_FATAL_FAILURE(bringIntoView(orphan));
    QQuickItem *gone = inBubble(orphan, UiKeys::bubbleReplyHeader);
    ASSERT_TRUE(gone && gone->isVisible());
    EXPECT_EQ(accessibleName(gone), "\u21B3 reply to a message that is no longer in the library");
    // A header that opens nothing is also left out of the Tab order, so the keyboard does not stop
    // on it.
    EXPECT_FALSE(gone->activeFocusOnTab());
    ASSERT_NO_FATAL_FAILURE(clickOn(gone));
    // There is no event to wait for when nothing should happen, so give a wrong reaction a moment
    // to show itself.
    QTest::qWait(100);
    EXPECT_TRUE(settled());
    EXPECT_EQ(messages()->focusRowId(), std::nullopt) << "nothing was opened";

    ASSERT_NO_FATAL_FAILURE(bringIntoView(reply));
    QQuickItem *header = inBubble(reply, UiKeys::bubbleReplyHeader);
    ASSERT_TRUE(header && header->activeFocusOnTab());
    // Key events go to the item with focus, so the header needs it before Space can open the
    // original.
    header->forceActiveFocus();
    QTest::keyClick(&root.view, Qt::Key_Space);
    ASSERT_TRUE(eventually([this] { return settled() && messages()->focusRowId() == original; }));
}

TEST_F(BubbleKindsTest, AGroupEventIsANoticeWithoutABubble)
{
    ASSERT_NO_FATAL_FAILURE(showDecorated());
    ASSERT_NO_FATAL_FAILURE(bringIntoView(notice));
    QQuickItem *line = inBubble(notice, UiKeys::bubbleNotice);
    ASSERT_TRUE(line && line->isVisible());
    EXPECT_EQ(line->property("text").toString(), "Mom named the conversation \u201CSki Trip 2025\u201D");
    // A notice has no box, sender or time. A part may be missing or merely hidden.
    for (const QLatin1StringView key : {UiKeys::bubbleBox, UiKeys::bubbleSender, UiKeys::bubbleTime}) {
        QQuickItem *part = inBubble(notice, key);
        EXPECT_TRUE(!part || !part->isVisible()) << key.data();
    }
    // Centred in the list, like a day heading.
    const double middle = line->mapToScene(QPointF(line->width() / 2, 0)).x();
    // Both centres are taken in scene coordinates, because the line and the list have different
    // parents. Two pixels are allowed for rounding.
    const double listMiddle = list()->mapToScene(QPointF(list()->width() / 2, 0)).x();
    EXPECT_NEAR(middle, listMiddle, 2);
    // Other bubbles keep theirs.
    EXPECT_TRUE(inBubble(orphan, UiKeys::bubbleBox)->isVisible());
    saveFrameIfAsked("kinds-notice");
}

// The card, voice label, effect, service mark and the notice of a reaction to a message
// not shown, each in its place with the shared wording; the voice message plays by key.
TEST_F(BubbleKindsTest, CardsNotesAndVoiceMessagesSayWhatTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(showDecorated());
    ASSERT_NO_FATAL_FAILURE(bringIntoView(notes));
    saveFrameIfAsked("kinds-notes");
    // The stored effect id is not shown; only the effect's readable name is.
    EXPECT_EQ(inBubble(notes, UiKeys::bubbleEffect)->property("text").toString(), "Sent with Confetti");
    EXPECT_EQ(inBubble(notes, UiKeys::bubbleService)->property("text").toString(), "SMS");
    QQuickItem *stray = inBubble(notes, UiKeys::bubbleStrayReaction);
    ASSERT_TRUE(stray && stray->isVisible());
    EXPECT_EQ(stray->property("text").toString(), "Mom reacted to a message not shown: Liked \u201Cold news\u201D");
    // Below the bubble, since the reaction does not belong to this message.
    EXPECT_GT(sceneY(stray), sceneY(inBubble(notes, UiKeys::bubbleBox)));

    ASSERT_NO_FATAL_FAILURE(bringIntoView(card));
    QQuickItem *appCard = inBubble(card, UiKeys::bubbleAppCard);
    ASSERT_TRUE(appCard && appCard->isVisible());
    EXPECT_EQ(accessibleName(appCard), "Apple Pay \u00B7 Sent $20 with Apple Pay.");
    QQuickItem *text = inBubble(card, UiKeys::bubbleText);
    EXPECT_TRUE(!text || !text->isVisible()) << "the stored placeholder is not shown";

    ASSERT_NO_FATAL_FAILURE(bringIntoView(voice));
    QQuickItem *play = inBubble(voice, UiKeys::bubbleVoice);
    ASSERT_TRUE(play && play->isVisible());
    // The 12 seconds set in showDecorated() are written as minutes and seconds, 0:12.
    EXPECT_EQ(accessibleName(play), "Voice message, 0:12");
    play->forceActiveFocus();
    QTest::keyClick(&root.view, Qt::Key_Return);
    // Starting the player may not be done when the key event returns, so wait until the recorder
    // has something.
    ASSERT_TRUE(eventually([&] { return !started.isEmpty(); }));
    // The file goes to the desktop's own opener by its full path, the one the fixture stored it
    // under.
    EXPECT_EQ(started.last(), (QStringList{"xdg-open", voiceFile}));
}

TEST_F(BubbleKindsTest, SeveralPicturesAreAGridEachOpeningOnItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(showDecorated());
    ASSERT_NO_FATAL_FAILURE(bringIntoView(pictures));
    ASSERT_TRUE(inBubble(pictures, UiKeys::bubblePictureGrid));
    // Both pictures decoded side by side, the PDF listed under them.
    ASSERT_TRUE(eventually([&] {
        // Looked up again on every try, because the picture items may not exist until the images
        // have loaded.
        QQuickItem *first = inBubble(pictures, UiKeys::bubbleAttachment(0));
        QQuickItem *second = inBubble(pictures, UiKeys::bubbleAttachment(1));
        return first && second && root.find(first, UiKeys::bubblePicture) &&
               root.find(second, UiKeys::bubblePicture) &&
               root.find(first, UiKeys::bubblePicture)->isVisible() &&
               root.find(second, UiKeys::bubblePicture)->isVisible();
    }));
    QQuickItem *first = inBubble(pictures, UiKeys::bubbleAttachment(0));
    QQuickItem *second = inBubble(pictures, UiKeys::bubbleAttachment(1));
    QQuickItem *file = inBubble(pictures, UiKeys::bubbleAttachment(2));
    // The same top edge and a smaller x on the first: the pictures stand in one row, in the order
    // attached.
    EXPECT_DOUBLE_EQ(sceneY(first), sceneY(second));
    EXPECT_LT(first->mapToScene(QPointF(0, 0)).x(), second->mapToScene(QPointF(0, 0)).x());
    ASSERT_TRUE(file);
    // The PDF begins at or below the bottom edge of the pictures.
    EXPECT_GE(sceneY(file), sceneY(first) + first->height());
    EXPECT_TRUE(root.find(file, UiKeys::bubbleFileRow));

    // A click previews the picture clicked.
    ASSERT_NO_FATAL_FAILURE(clickOn(second));
    ASSERT_TRUE(eventually([this] { return root.shown(UiKeys::previewImage); }));
    // The second picture was clicked, so the preview must hold its path and not the first one's.
    EXPECT_EQ(actions()->previewPath(), dunes);
    EXPECT_EQ(root.text(UiKeys::previewTitle), "dunes.png");
    QTest::keyClick(&root.view, Qt::Key_Escape);
    // The preview has to be gone before the next click, which is meant for the grid beneath it.
    ASSERT_TRUE(eventually([this] { return !root.shown(UiKeys::previewImage); }));

    // Each picture's own menu acts on it.
    ASSERT_NO_FATAL_FAILURE(bringIntoView(pictures));
    // The first picture this time: the preview showed the second one last, so a menu that kept the
    // earlier choice would fail the check on the path.
    ASSERT_NO_FATAL_FAILURE(clickOn(inBubble(pictures, UiKeys::bubbleAttachment(0)), Qt::RightButton));
    ASSERT_TRUE(eventually([this] { return root.shown(UiKeys::attachmentMenuPreview); }));
    root.click(UiKeys::attachmentMenuPreview);
    ASSERT_TRUE(eventually([this] { return root.shown(UiKeys::previewImage); }));
    EXPECT_EQ(actions()->previewPath(), beach);
}

// A group conversation as Messages writes it, read by the library and shown: the
// reactions folded onto their message, the reply quoting it, the rename as a notice and
// the effect and service under their bubble.
class BubbleKindsReadTest : public ChatViewTest {};

// Nothing is set by hand here: the rows go into the database with the fields Messages uses, and
// what the window shows depends on the library reading them rightly. Seven rows are written, of
// which four are to be shown.
TEST_F(BubbleKindsReadTest, AGroupConversationAsWrittenReadsNaturally)
{
    const qint64 mom = fixture.addHandle("+12025550143");
    const qint64 jordan = fixture.addHandle("jordan@example.com");
    const qint64 chat = fixture.addChat("chat900", {mom, jordan}, QStringLiteral("Ski Trip"));
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 0));
    int minute = 0;
    // The optional change edits the raw row for fields that the test sets directly. It is attached
    // before the message is added, and an empty function means a plain message.
    const auto add = [&](MessageSpec message, const std::function<void(chatdb::MessageRow &)> &change = {}) {
        if (change)
            message.with(change);
        const qint64 row = fixture.addMessage(message.at(at.addSecs(60 * minute++)));
        fixture.addMessageToChat(chat, row);
        return row;
    };
    // A fixed guid, because the reactions and the reply refer to their message by guid and not by
    // row id.
    const qint64 original = add(MessageSpec().text("spaced out").fromMe(),
                                [](chatdb::MessageRow &row) { row.guid = QStringLiteral("ORIGINAL-GUID"); });
    // Builds the change that makes a row a reaction. The type and wording are captured by value,
    // as the function runs after react() has returned. The guid after the slash is the original's,
    // which ties the reaction to its message.
    const auto react = [](int type, const QString &wording) {
        return [type, wording](chatdb::MessageRow &row) {
            row.associatedMessageGuid = QStringLiteral("p:0/ORIGINAL-GUID");
            row.associatedMessageType = type;
            row.text = wording;
        };
    };
    // Reactions are stored as messages with a text of their own, which must not appear as bubbles.
    // Type 2000 is to become the heart and 2003 the laugh.
    add(MessageSpec().from(mom), react(2000, QStringLiteral("Loved \u201Cspaced out\u201D")));
    add(MessageSpec().fromMe(), react(2000, QStringLiteral("Loved \u201Cspaced out\u201D")));
    add(MessageSpec().from(jordan), react(2003, QStringLiteral("Laughed at \u201Cspaced out\u201D")));
    // The guid makes this a reply; the quoted sender and first line come from the original row,
    // not from this one.
    const qint64 reply = add(MessageSpec().text("me too").from(mom), [](chatdb::MessageRow &row) {
        row.threadOriginatorGuid = QStringLiteral("ORIGINAL-GUID");
        row.threadOriginatorPart = QStringLiteral("0:0:10");
    });
    // A rename has no text: the item type marks it and the new name is in the group title.
    const qint64 rename = add(MessageSpec().from(mom), [](chatdb::MessageRow &row) {
        row.itemType = 2;
        row.groupTitle = QStringLiteral("Ski Trip 2025");
    });
    const qint64 noted =
        add(MessageSpec().text("on my way").fromMe().service("SMS"), [](chatdb::MessageRow &row) {
            row.expressiveSendStyleId = QStringLiteral("com.apple.messages.effect.CKConfettiEffect");
        });

    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(eventually([&] { return root.shown(UiKeys::conversationTile("chat900")); }));
    root.click(UiKeys::conversationTile("chat900"));
    // Seven rows less three reactions leaves four: the original, the reply, the rename and the
    // last message. Its bubble is waited for too, as the count alone does not mean that anything
    // is drawn.
    ASSERT_TRUE(eventually([&] { return settled() && messages()->count() == 4 && bubble(noted); }))
        << "the reactions are no rows of their own: " << messages()->count();

    ASSERT_NO_FATAL_FAILURE(bringIntoView(original));
    saveFrameIfAsked("kinds-read");
    QQuickItem *heart = inBubble(original, UiKeys::bubbleReaction(kHeart));
    ASSERT_TRUE(heart && heart->isVisible());
    // Only the beginning and end are compared, which leaves open how the other person, who has no
    // contact name here, is written.
    EXPECT_TRUE(accessibleName(heart).startsWith(kHeart + " from ")) << accessibleName(heart).toStdString();
    EXPECT_TRUE(accessibleName(heart).endsWith(", Me")) << "two people loved it, the owner last";
    EXPECT_TRUE(inBubble(original, UiKeys::bubbleReaction(kLaugh)));

    ASSERT_NO_FATAL_FAILURE(bringIntoView(reply));
    QQuickItem *header = inBubble(reply, UiKeys::bubbleReplyHeader);
    ASSERT_TRUE(header && header->isVisible());
    EXPECT_EQ(accessibleName(header), "\u21B3 reply to Me: \u201Cspaced out\u201D");

    ASSERT_NO_FATAL_FAILURE(bringIntoView(rename));
    // Again only the ending, so the wording of the sender is not fixed by this test.
    EXPECT_TRUE(inBubble(rename, UiKeys::bubbleNotice)
                    ->property("text")
                    .toString()
                    .endsWith(" named the conversation \u201CSki Trip 2025\u201D"));
    EXPECT_FALSE(inBubble(rename, UiKeys::bubbleBox)->isVisible());

    ASSERT_NO_FATAL_FAILURE(bringIntoView(noted));
    // Both marks come from the stored row this time, and must read the same as those set by hand
    // in the test above.
    EXPECT_EQ(inBubble(noted, UiKeys::bubbleEffect)->property("text").toString(), "Sent with Confetti");
    EXPECT_EQ(inBubble(noted, UiKeys::bubbleService)->property("text").toString(), "SMS");
}

} // namespace
