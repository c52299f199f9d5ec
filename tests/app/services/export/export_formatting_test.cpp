/*
 * Checks the exact wording that goes into exports: file names, timestamps, message content, notes,
 * sender labels and the texts read from attachments. The functions get plain values and give back
 * strings, so the tests are tables or single calls with literal results. What they share is the
 * process's default locale, which decides how dates are spelled. Optional results matter too:
 * std::nullopt means that there is no note to write, which is different from an empty one.
 */
#include "app/services/export_fixture.h"
#include "models/locale_dates.h"
#include "services/export/export_attachment_texts.h"
#include "services/export/export_formatting.h"
#include "services/export/export_integrity.h"

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

using Date = std::optional<QDateTime>;

class ExportFormattingTest : public ::testing::Test {
protected:
    // One test switches the default locale, which belongs to the whole process, so it is set
    // afresh before each test.
    void SetUp() override { fx::useUsEnglish(); }
};

TEST_F(ExportFormattingTest, SuggestedFileNames)
{
    // Each character that is not an ASCII letter or digit becomes one underscore. An emoji counts
    // once although it takes two UTF-16 units: "Fam", a space and the emoji give "Fam__". The
    // leading "+" of a number gives the double underscore in "messages__1_555". Dates add the day
    // without the time, with "from" or "to" when one end is open.
    const struct {
        QString name;
        Date start;
        Date end;
        QString extension;
        QString expected;
    } cases[] = {
        {"Ana Lima", {}, {}, "txt", "messages_Ana_Lima.txt"},
        {QString::fromUtf8("Zoë O'Brien-Smith"), {}, {}, "csv", "messages_Zo__O_Brien_Smith.csv"},
        {"+1 555", fx::at(5, 10, 0), {}, "pdf", "messages__1_555_from_2024-03-05.pdf"},
        {"Bo", {}, fx::at(9, 0, 0), "html", "messages_Bo_to_2024-03-09.html"},
        {"Bo", fx::at(1, 0, 0), fx::at(9, 23, 0), "txt", "messages_Bo_2024-03-01_to_2024-03-09.txt"},
        {QString::fromUtf8("Fam \U0001F468"), {}, {}, "txt", "messages_Fam__.txt"},
    };
    // The end date is passed before the extension and the start date comes last, unlike the order
    // of the table's fields.
    for (const auto &c : cases)
        EXPECT_EQ(ExportFormatting::suggestedFileName(c.name, c.end, c.extension, c.start), c.expected);
}

// The exhibit timestamp is written as the locale's date library writes its pattern,
// in locales with other digits too, and at the edges of the years written directly.
TEST_F(ExportFormattingTest, ExhibitTimestampsAreThePatternInEveryLocale)
{
    // 999 ms must not round up to the next second. 1599 lies just outside the years 1600 to 9999,
    // whose two ends are here as well. The last date is half a second before 1970 if the zone is
    // UTC, that is -500 ms, where rounding towards zero would land in the next year.
    const QList<QDateTime> dates{
        QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7, 999)),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
        QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
        QDateTime(QDate(1600, 1, 1), QTime(0, 0, 1)),
        QDateTime(QDate(1599, 12, 31), QTime(12, 0)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500)),
    };
    for (const char *locale : {"en_US", "de_DE", "ar_EG", "fa_IR", "hi_IN"}) {
        // The timestamp function takes no locale, so the default is the one way to vary it.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const QDateTime &date : dates)
            EXPECT_EQ(ExportFormatting::exhibitTimestamp(date),
                      LocaleDates::format(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << locale << " " << date.toString(Qt::ISODateWithMs).toStdString();
    }
    // The loop leaves hi_IN as the default, and the check below expects ASCII digits.
    fx::useUsEnglish();
    // The loop compares two functions with each other and would miss a mistake common to both, so
    // one result is also pinned as a literal.
    EXPECT_EQ(ExportFormatting::exhibitTimestamp(dates.first()), QStringLiteral("2024-03-05 09:08:07"));
}

TEST_F(ExportFormattingTest, ContentOfMessages)
{
    // U+FFFC is Unicode's object replacement character, which holds an attachment's place in the
    // text. It is dropped from each result below.
    const QString box = QString(QChar(0xFFFC));
    // A retraction wins over text and edit. A drawn picture suppresses its description and leaves
    // an empty string, while "[no content]" is for a message that had nothing to begin with. For a
    // shared link the payload's name comes from the path, or from the description when the path is
    // absent or empty. An empty address counts as none, and the payload's ending is recognised in
    // lower case too.
    const struct {
        const char *what;
        Message message;
        bool pictureShown;
        QString expected;
    } cases[] = {
        {"only U+FFFC with a description",
         {.text = box, .attachmentInfo = "File: a.png"},
         false,
         "[File: a.png]"},
        {"picture drawn instead", {.text = box, .attachmentInfo = "File: a.png"}, true, ""},
        {"text and description",
         {.text = " hi " + box, .attachmentInfo = "File: a.png"},
         false,
         "hi [File: a.png]"},
        {"nothing at all", {}, false, "[no content]"},
        {"unsent with text and edit",
         {.text = "hi", .dateEdited = fx::at(5, 1, 0), .dateRetracted = fx::at(5, 2, 3, 4)},
         false,
         "[Message unsent at 2024-03-05 02:03:04]"},
        {"shared link without address, with an empty description",
         {.attachmentInfo = "", .attachmentPath = "/x/y/P1.pluginPayloadAttachment"},
         false,
         "[Shared link: URL not recoverable from payload P1.pluginPayloadAttachment]"},
        {"shared link with an empty address",
         {.attachmentInfo = "File: P2.pluginPayloadAttachment", .sharedLinkUrl = ""},
         false,
         "[Shared link: URL not recoverable from payload P2.pluginPayloadAttachment]"},
        {"shared link, no name anywhere",
         {.attachmentInfo = "x.pluginpayloadattachment", .attachmentPath = ""},
         false,
         "[Shared link: URL not recoverable from payload x.pluginpayloadattachment]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportFormatting::contentFor(c.message, c.pictureShown), c.expected) << c.what;
}

TEST_F(ExportFormattingTest, EditHistoryNotes)
{
    const auto note = [](std::initializer_list<const char *> texts) {
        return ExportFormatting::editHistoryNote({.editHistory = fx::history(texts)});
    };
    // The last entry of the history is the current text, so it is not quoted: of "a", "b", "c" the
    // note shows "a" and "b". With one earlier version the label is "Original".
    EXPECT_EQ(note({"a", "b"}), std::optional<QString>("Original: \"a\""));
    EXPECT_EQ(note({"a", "b", "c"}),
              std::optional<QString>(QString::fromUtf8("Earlier versions: \"a\" \u2192 \"b\"")));
    // A single entry is the current text itself, so nothing earlier is left to tell.
    EXPECT_EQ(note({"a"}), std::nullopt);
    EXPECT_EQ(ExportFormatting::editHistoryNote({}), std::nullopt);
}

TEST_F(ExportFormattingTest, NotesAndDigestGroups)
{
    EXPECT_EQ(ExportFormatting::dateFilterNote({}, {}), std::nullopt);
    const QString tail = QString::fromUtf8(" \u2014 messages outside this range are not included");
    // Here the start comes first and the end second, the reverse of suggestedFileName. Swapping
    // them would turn "up to" into "from".
    EXPECT_EQ(ExportFormatting::dateFilterNote({}, fx::at(5, 0, 0)), "Date filter: up to Mar 5, 2024" + tail);
    EXPECT_EQ(ExportFormatting::dateFilterNote(fx::at(5, 0, 0), {}), "Date filter: from Mar 5, 2024" + tail);

    // The second group of eight gets its own letter, so a group border in the wrong place would
    // show.
    const QString digest = QString(64, QLatin1Char('a')).replace(8, 8, QString(8, QLatin1Char('b')));
    EXPECT_EQ(ExportIntegrity::format(digest),
              "aaaaaaaa bbbbbbbb aaaaaaaa aaaaaaaa aaaaaaaa aaaaaaaa aaaaaaaa aaaaaaaa");
    // A length that is no multiple of eight leaves a short last group, with no space after it.
    EXPECT_EQ(ExportIntegrity::format("123456789"), "12345678 9");

    // The zone is all that follows "zoneinfo/", including further slashes. A link without that
    // folder gives an empty name.
    EXPECT_EQ(ExportFormatting::zoneFromLocaltimeLink("/usr/share/zoneinfo/America/Argentina/Buenos_Aires"),
              "America/Argentina/Buenos_Aires");
    EXPECT_EQ(ExportFormatting::zoneFromLocaltimeLink("/var/db/timezone/zoneinfo/Europe/Berlin"),
              "Europe/Berlin");
    EXPECT_EQ(ExportFormatting::zoneFromLocaltimeLink("/etc/UTC"), "");
    // The result depends on the machine, so nothing more than its presence can be checked.
    EXPECT_FALSE(ExportFormatting::zoneName().isEmpty());
}

TEST_F(ExportFormattingTest, SenderLabels)
{
    const Message received{.text = "x"};
    // The handle and name passed in describe the conversation's other side and label a received
    // message that has no sender of its own.
    EXPECT_EQ(ExportFormatting::senderLabel(received, QString("+1555"), "Ana"), "Ana (+1555)");
    EXPECT_EQ(ExportFormatting::senderLabel({.isFromMe = true}, QString("+1555"), "Ana"), "Me");
    const Message inGroup{.senderName = "Cy", .senderHandle = "cy@example.com"};
    // In a group no single handle fits, so the message's own sender is used and the group's name
    // "Team" stays out.
    EXPECT_EQ(ExportFormatting::senderLabel(inGroup, std::nullopt, "Team"), "Cy (cy@example.com)");
}

TEST_F(ExportFormattingTest, AttachmentSummaryAndBlocks)
{
    // The attachments differ in nothing but their state, since the summary is a count by state.
    const auto summary = [](std::initializer_list<IndexState> states) {
        QList<ExportedAttachment> list;
        for (const IndexState state : states)
            list.append({1, "/a/f.pdf", state, std::nullopt, std::nullopt});
        return ExportAttachmentTexts::of(list).summaryNote();
    };
    using S = IndexState;
    EXPECT_EQ(summary({S::indexed, S::indexed, S::indexed, S::missing, S::pending, S::pending}),
              QString::fromUtf8("Attachments in this export: 6 \u2014 3 read by the app; 1 not on this computer; "
                                "2 not read yet."));
    // A state that doesn't occur is left out, but "read by the app" is written even at 0.
    EXPECT_EQ(summary({S::unsupported}),
              QString::fromUtf8("Attachments in this export: 1 \u2014 0 read by the app; "
                                "1 a kind the app does not read."));
    EXPECT_EQ(
        summary({S::unreadable, S::passwordProtected}),
        QString::fromUtf8("Attachments in this export: 2 \u2014 0 read by the app; 1 could not be opened; "
                          "1 needs a password."));
    EXPECT_EQ(summary({}), std::nullopt);

    // The samples cover text with blanks around it, text without a known source, text that is
    // blank throughout, and plain text.
    const ExportAttachmentTexts texts = ExportAttachmentTexts::of({
        {1, "/a/scan.pdf", S::indexed, " one\ntwo ", AttachmentTextSource::pdfMixed},
        {1, "/a/photo.HEIC", S::indexed, "sign", std::nullopt},
        {2, "/a/blank.docx", S::indexed, " \n\t", AttachmentTextSource::docx},
        {3, "/a/sheet.xlsx", S::indexed, "cells", AttachmentTextSource::xlsx},
    });
    // Blanks at both ends are trimmed, the line break inside stays, and the photo without a source
    // is labelled as a photograph.
    EXPECT_EQ(texts.blocksFor(1, false),
              QStringList(
                  {QString::fromUtf8("Read from attachment \u2014 PDF, partly text recognition (scan.pdf):\n"
                                     "one\ntwo"),
                   QString::fromUtf8("Read from attachment \u2014 photograph, text recognition "
                                     "(photo.HEIC):\nsign")}));
    // With true, one of this message's two blocks is left out. The count alone is checked here.
    EXPECT_EQ(texts.blocksFor(1, true).size(), 1);
    EXPECT_TRUE(texts.blocksFor(2, false).isEmpty());
    // Must agree with blocksFor, which gives no block for message 2 because its text is all
    // whitespace.
    EXPECT_FALSE(texts.anyTextIn({2}, false));
    // One message with text is enough, whatever the others in the set hold.
    EXPECT_TRUE(texts.anyTextIn({2, 3}, true));
    EXPECT_EQ(texts.blocksFor(3, false).first().section('\n', 0, 0),
              QString::fromUtf8("Read from attachment \u2014 Excel spreadsheet (sheet.xlsx):"));
}

} // namespace
