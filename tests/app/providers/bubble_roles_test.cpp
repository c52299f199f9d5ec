// What a bubble shows of a message: its kind of attachment, the label and icon of a
// file row, the sender line, and its text as rich text with links and search marks.
#include "providers/bubble_roles.h"
#include "providers/bubble_text.h"


#include <gtest/gtest.h>

namespace {

Message message(std::optional<QString> text, std::optional<QString> info = std::nullopt,
                std::optional<QString> path = std::nullopt)
{
    return Message{.rowid = 7, .text = std::move(text), .attachmentInfo = std::move(info),
                   .attachmentPath = std::move(path)};
}

TEST(BubbleRoles, ContentByAttachment)
{
    using C = BubbleRoles::Content;
    struct Case {
        const char *name;
        Message message;
        C content;
    };
    Message unsent = message("gone", "Image: a.jpg", "/m/a.jpg");
    unsent.dateRetracted = QDateTime::currentDateTimeUtc();
    const Case cases[] = {
        {"text only", message("hi"), C::none},
        {"picture by its ending, whatever the case", message(std::nullopt, "Image: a.HEIC", "/m/a.HEIC"), C::picture},
        {"picture without a description", message(std::nullopt, std::nullopt, "/m/a.png"), C::picture},
        {"shared link", message(std::nullopt, "File: x.pluginPayloadAttachment", "/m/x.pluginPayloadAttachment"),
         C::sharedLink},
        {"two attachments are a file row", message(std::nullopt, "Image: a.jpg, File: x.pluginPayloadAttachment",
                                                   "/m/x.pluginPayloadAttachment"),
         C::file},
        {"file without a path", message(std::nullopt, "File: report.pdf"), C::file},
        {"unsent shows nothing", unsent, C::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BubbleRoles::contentOf(c.message), c.content) << c.name;
}

TEST(BubbleRoles, FileRowLabelAndIcon)
{
    EXPECT_EQ(BubbleRoles::fileLabel(message(std::nullopt, "File: report.pdf")), "File: report.pdf");
    EXPECT_EQ(BubbleRoles::fileLabel(message(std::nullopt, std::nullopt, "/m/a.bin")), "Attachment");
    const std::pair<const char *, const char *> icons[] = {
        {"Image: IMG_1.HEIC", "image-x-generic"}, {"VIDEO: clip.mov", "camera-video"},
        {"Audio Message", "audio-x-generic"},     {"File: report.pdf", "mail-attachment"},
        {"Attachment", "mail-attachment"},
    };
    for (const auto &[label, icon] : icons)
        EXPECT_EQ(BubbleRoles::fileIcon(label), icon) << label;
}

TEST(BubbleRoles, SenderLine)
{
    Message mine = message("hi");
    mine.isFromMe = true;
    mine.senderName = "Someone";
    EXPECT_EQ(BubbleRoles::senderLabel(mine), "Me");
    Message named = message("hi");
    named.senderName = "Bob";
    EXPECT_EQ(BubbleRoles::senderLabel(named), "Bob");
    Message blank = message("hi");
    blank.senderName = "";
    EXPECT_EQ(BubbleRoles::senderLabel(blank), "") << "the conversation's name stands in";
}

TEST(BubbleRoles, MarksOnlyOnTheFocusedBubble)
{
    const Message m = message("  Category of cats  ");
    using Runs = QList<TextRun>;
    EXPECT_EQ(BubbleRoles::textRuns(m, false, "cat category"), (Runs{{"Category of cats", false}}));
    EXPECT_EQ(BubbleRoles::textRuns(m, true, std::nullopt), (Runs{{"Category of cats", false}}));
    // The earlier, shorter needle wins; the text is trimmed first.
    EXPECT_EQ(BubbleRoles::textRuns(m, true, "cat category"),
              (Runs{{"Cat", true}, {"egory of ", false}, {"cat", true}, {"s", false}}));
    EXPECT_EQ(BubbleRoles::textRuns(message("I will see you, you see"), true, "see"),
              (Runs{{"I will ", false}, {"see", true}, {" you, you ", false}, {"see", true}}));
}

TEST(BubbleRoles, RichTextOrNoContent)
{
    struct Case {
        const char *name;
        Message message;
        bool hasText;
        bool noContent;
    };
    Message unsent = message("secret");
    unsent.dateRetracted = QDateTime::currentDateTimeUtc();
    const Case cases[] = {
        {"text", message("hello"), true, false},
        {"two spaces and nothing else", message("  "), true, true},
        {"no text, a file", message(std::nullopt, "File: report.pdf"), false, false},
        {"the attachment's placeholder is no text", message(" \uFFFC ", "Image: a.jpeg", "/m/a.jpeg"), false,
         false},
        {"no text, a picture without a description", message(std::nullopt, std::nullopt, "/m/a.gif"), false,
         false},
        {"unsent", unsent, false, false},
    };
    for (const Case &c : cases) {
        const QString html = BubbleRoles::richText(c.message, false, std::nullopt);
        EXPECT_EQ(!html.isEmpty(), c.hasText) << c.name;
        EXPECT_EQ(html.contains("[no content]"), c.noContent) << c.name;
        EXPECT_FALSE(html.contains("secret")) << c.name;
    }
}

TEST(BubbleText, EscapesAndKeepsLinesAndSpaces)
{
    const QString html = BubbleText::html({{"a <b> & \"c\"\nnext  line", false}}, "#fff");
    EXPECT_TRUE(html.contains("a &lt;b&gt; &amp; &quot;c&quot;<br/>next  line")) << html.toStdString();
    EXPECT_TRUE(html.contains("white-space:pre-wrap"));
}

TEST(BubbleText, LinksAreFoundWithoutTheirSentenceEnd)
{
    struct Case {
        const char *text;
        QStringList links;
    };
    const Case cases[] = {
        {"see https://example.com/a?b=1.", {"https://example.com/a?b=1"}},
        {"(www.example.org/path), then http://x.io!", {"www.example.org/path", "http://x.io"}},
        {"no address here, nor in example.com", {}},
        {"mailto:ann@example.com is not a web address", {}},
    };
    for (const Case &c : cases) {
        QStringList found;
        for (const auto &[at, length] : BubbleText::links(c.text))
            found.append(QString(c.text).mid(at, length));
        EXPECT_EQ(found, c.links) << c.text;
    }
    EXPECT_EQ(BubbleText::linkTarget("www.example.org"), "https://www.example.org");
    EXPECT_EQ(BubbleText::linkTarget("http://x.io"), "http://x.io");
}

TEST(BubbleText, AMarkInsideALinkStaysInsideIt)
{
    const QString html =
        BubbleText::html({{"go to https://ex", false}, {"ample", true}, {".com now", false}}, "#123456");
    EXPECT_TRUE(html.contains("go to <a href=\"https://example.com\" style=\"color:#123456\">https://ex<span "))
        << html.toStdString();
    EXPECT_TRUE(html.contains(">ample</span>.com</a> now")) << html.toStdString();
    EXPECT_TRUE(html.contains("background-color:#ffe066"));
}

TEST(BubbleText, AnAddressCannotBreakOutOfTheLink)
{
    const QString html = BubbleText::html({{"https://x.io/\"onclick=", false}}, "#fff");
    EXPECT_FALSE(html.contains("\"onclick")) << html.toStdString();
}

} // namespace
