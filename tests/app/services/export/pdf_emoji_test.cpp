/*
 * Checks how emoji in a message reach a PDF: text is split into runs, a picture for each distinct
 * emoji is fetched over a method channel, and runs and pictures are written into a QTextDocument.
 * A small host class answers the channel within the test and records each request, so the tests
 * can tell a fresh question from a remembered answer. Where no picture was drawn, the text builder
 * writes the emoji's code points instead.
 */
#include "binary_messenger.h"
#include "method_channel.h"
#include "services/platform/emoji_images.h"
#include "services/export/pdf_emoji.h"
#include "services/export/pdf_emoji_text.h"
#include "support/event_loop.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(PdfEmojiTest, SegmentsIntoTextAndEmojiRuns)
{
    using R = PdfRun;
    // An emoji run holds one whole emoji, with its skin tone, joiners or VS16, so two emoji side
    // by side give two runs and are not merged as text is. An empty string gives no runs at all,
    // not one empty text run.
    const struct {
        const char *what;
        QString text;
        QList<PdfRun> runs;
    } cases[] = {
        {"no emoji", "plain text", {R::textRun("plain text")}},
        {"empty", "", {}},
        {"skin tone",
         u("ok\U0001F44D\U0001F3FD!"),
         {R::textRun("ok"), R::emojiRun(u("\U0001F44D\U0001F3FD")), R::textRun("!")}},
        {"ZWJ family",
         u("\U0001F468\u200D\U0001F469\u200D\U0001F467 hi"),
         {R::emojiRun(u("\U0001F468\u200D\U0001F469\u200D\U0001F467")), R::textRun(" hi")}},
        {"flag", u("go \U0001F1E9\U0001F1EA"), {R::textRun("go "), R::emojiRun(u("\U0001F1E9\U0001F1EA"))}},
        {"flag after a ZWJ sequence",
         u("\U0001F469\u200D\U0001F4BB\U0001F1E9\U0001F1EA"),
         {R::emojiRun(u("\U0001F469\u200D\U0001F4BB")), R::emojiRun(u("\U0001F1E9\U0001F1EA"))}},
        {"keycap", u("1\uFE0F\u20E3"), {R::emojiRun(u("1\uFE0F\u20E3"))}},
        {"heart alone is text", u("I \u2764 it"), {R::textRun(u("I \u2764 it"))}},
        {"heart with VS16",
         u("I \u2764\uFE0F it"),
         {R::textRun("I "), R::emojiRun(u("\u2764\uFE0F")), R::textRun(" it")}},
        {"intrinsic basic-plane emoji",
         u("\u231A\u2B50"),
         {R::emojiRun(u("\u231A")), R::emojiRun(u("\u2B50"))}},
        {"accents stay text",
         u("cafe\u0301 \u2014 na\u00efve"),
         {R::textRun(u("cafe\u0301 \u2014 na\u00efve"))}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PdfEmoji::segment(c.text), c.runs) << c.what;

    // The two counts use different units: the thumb with its skin tone takes four UTF-16 units in
    // the QString but is reported as 2 codepoints.
    EXPECT_EQ(R::textRun("ab").debugText(), "TextRun(2 chars)");
    EXPECT_EQ(R::emojiRun(u("\U0001F44D\U0001F3FD")).debugText(), "EmojiRun(2 codepoints)");
}

// Answers the emoji channel like the host would and counts the calls.
class EmojiHost {
public:
    // The handler captures this, so the object must stay where it was built for as long as calls
    // can arrive.
    explicit EmojiHost(bool draws)
    {
        embedding::MethodChannel(&messenger, "com.larkvault.app/emoji")
            .setMethodCallHandler(
                [this, draws](const embedding::MethodCall &call, embedding::MethodResultReply reply) {
                    // Recorded before replying, because the picture bytes below are made from
                    // asked.last().
                    asked.append(call.arguments.find("text")->toText().value_or(""));
                    size = call.arguments.find("size")->toDouble().value_or(0);
                    if (draws)
                        reply.success(QByteArray("PNG:") + asked.last().toUtf8());
                    else
                        reply.success();
                });
    }

    // Must be declared before images, whose initializer passes this messenger's address on.
    embedding::LocalMessenger messenger;
    std::shared_ptr<EmojiImages> images = std::make_shared<EmojiImages>(&messenger);
    QStringList asked;
    double size = 0;
};

// Runs the event loop until the pictures are there, then returns the map. EXPECT is used because
// gtest's ASSERT macros need a function that returns void.
EmojiImageMap prepared(EmojiImages &images, const QStringList &texts)
{
    auto future = images.prepare(texts);
    EXPECT_TRUE(waitFor(future));
    return future.result();
}

TEST(EmojiImagesTest, AsksOncePerDistinctEmoji)
{
    EmojiHost host(true);
    const QString thumb = u("\U0001F44D\U0001F3FD");
    const QString family = u("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QStringList texts{"no emoji here"};
    for (int i = 0; i < 100; ++i)
        texts.append(u("ok ") + thumb + " " + family);
    const EmojiImageMap images = prepared(*host.images, texts);
    // 200 emoji in 101 texts lead to two requests, in the order of first appearance.
    EXPECT_EQ(host.asked, QStringList({thumb, family}));
    EXPECT_EQ(host.size, 64.0);
    EXPECT_EQ(images.value(family), QByteArray("PNG:") + family.toUtf8());

    prepared(*host.images, {family});
    EXPECT_EQ(host.asked.size(), 2);
    // The result covers just the texts passed in: two pictures are already remembered, yet a text
    // without emoji gets an empty map.
    EXPECT_TRUE(prepared(*host.images, {"plain"}).isEmpty());
    EXPECT_EQ(host.asked.size(), 2);
}

TEST(EmojiImagesTest, UndrawnEmojiFallBackToCodePointsAndAreNotAskedAgain)
{
    EmojiHost host(false);
    const QString grin = u("\U0001F600");
    EXPECT_TRUE(prepared(*host.images, {grin}).isEmpty());
    // A reply without a picture is remembered too, so this second call adds nothing to asked.
    EXPECT_TRUE(prepared(*host.images, {grin}).isEmpty());
    EXPECT_EQ(host.asked, QStringList{grin});

    QTextDocument document;
    QTextCursor cursor(&document);
    // With no pictures supplied, each emoji run becomes one bracket with its code points separated
    // by spaces, so the skin tone stays beside its thumb.
    PdfEmojiText::build(cursor, u("hi ") + grin + u(" \U0001F44D\U0001F3FD"), {}, QTextCharFormat());
    EXPECT_EQ(document.toPlainText(), "hi [U+1F600] [U+1F44D U+1F3FD]");
}

TEST(EmojiImagesTest, WithoutAHostNothingIsDrawn)
{
    const auto unhosted = std::make_shared<EmojiImages>(nullptr);
    EXPECT_TRUE(prepared(*unhosted, {u("\U0001F600")}).isEmpty());
}

TEST(PdfEmojiTextTest, DrawnEmojiBecomeInlinePicturesSizedToTheFont)
{
    // Twice as wide as high, so the test can tell whether the proportions survive: at 8 points the
    // height is 8 * 1.15 = 9.2 and the width 18.4.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    const QString grin = u("\U0001F600");
    QTextCharFormat style;
    QFont font;
    font.setPointSizeF(8);
    style.setFont(font);
    QTextDocument document;
    QTextCursor cursor(&document);
    PdfEmojiText::build(cursor, u("a") + grin + u("b"), {{grin, picture}}, style);
    EXPECT_EQ(document.toPlainText(), u("a\uFFFCb"));
    QTextCursor probe(&document);
    // QTextCursor::charFormat() describes the character before the cursor. The picture is the
    // character at index 1, so the cursor has to stand at 2.
    probe.setPosition(2);
    const QTextImageFormat image = probe.charFormat().toImageFormat();
    ASSERT_TRUE(image.isValid());
    EXPECT_DOUBLE_EQ(image.height(), 8 * 1.15);
    EXPECT_DOUBLE_EQ(image.width(), 8 * 1.15 * 2);
}

} // namespace
