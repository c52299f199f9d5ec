/*
 * Compares the plain-text and CSV exports of one conversation with complete expected documents,
 * then checks the saving step around them. The fixture builds a request from the shared sample
 * data and takes its digest once. The expected strings are put together from that digest, the time
 * zone note and two fixed notes, so the layout is pinned to the letter while the digest value is
 * not. Saving goes through a fake chooser that records what it was asked and answers at once; the
 * tests wait for the export's future before they look at its status and at the disk.
 */
#include "app/services/export_fixture.h"
#include "services/export/csv_export_service.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/export_integrity.h"
#include "services/export/txt_export_service.h"
#include "support/event_loop.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

// SetUp() fills the members in the order they depend on each other: the picture needs the folder,
// the request stores the picture's path, and the digest is taken from the finished request. The
// folder lives as long as the test object, so the path stays valid through the test body.
class TextExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run before anything is formatted, because the expected date filter spells the
        // month as "Mar".
        fx::useUsEnglish();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a folder to write to.
        ASSERT_TRUE(folder.isValid());
        picture = fx::writePicture(folder);
        request = fx::request(picture);
        // The end of the range goes in before its start, the order the request's own fields have.
        // Both take the same kind of value, so a swap would compile and quietly give another
        // digest.
        digest = ExportContentDigest::of(request.messages, request.texts, request.dateTo, request.dateFrom);
    }

    QTemporaryDir folder;
    QString picture;
    ExportRequest request;
    QString digest;
};

// The wording is spelt out here instead of being asked from the exporters, so a changed note fails
// the tests. It contains double quotes, which the CSV test has to double and the text test uses as
// they are.
const QString kReadNote = QString::fromUtf8(
    "Read from attachment: where this document cannot show an attached file, the text the app read out of it "
    "is "
    "printed under the message, marked \"Read from attachment\". It was read by software \u2014 text "
    "recognition "
    "for pictures and scans, the file's own text otherwise \u2014 and was not typed by the sender. Text "
    "recognition makes mistakes; the attachment itself is the record.");
// Contains commas but no double quotes, so the CSV test puts it in quotes without doubling
// anything.
const QString kCovers = QString::fromUtf8(
    "Covers the messages and the completeness statements in this document. Excludes the export date, the "
    "device "
    "and the layout, so exporting this conversation again \u2014 on any day, in any of the formats \u2014 "
    "reproduces the same value.");

TEST_F(TextExportsTest, TxtTranscriptIsExact)
{
    // The five attachments come from the fixture's rows: the scan and the photograph were read,
    // the .docx is missing, the picture of message 9 is pending and the link payload of message 5
    // is unsupported. The last entry of an edit history equals the current text and is left out,
    // so "One", "Two", "Third version" prints two earlier versions. The unsent message shows when
    // it was withdrawn but not its text, and the transcript ends without a line break.
    const QString expected =
        ExportFormatting::timeZoneNote() +
        QString::fromUtf8(
            "\n\n"
            "Date filter: Mar 5, 2024 \u2013 Mar 6, 2024 \u2014 messages outside this range are not "
            "included\n\n"
            "Attachments in this export: 5 \u2014 2 read by the app; 1 not on this computer; 1 not read yet; "
            "1 a kind the app does not read.\n\n") +
        kReadNote + "\n\n" + "Content SHA-256: " + ExportIntegrity::format(digest) + "\n" + kCovers + "\n\n" +
        QString::fromUtf8(
            "[2024-03-05 09:15:00] Ana Lima (+15551234567): Hi there \U0001F44B\n"
            "[2024-03-05 09:16:30] Me: Edited text (edited 2024-03-05 09:20:00)\n"
            "    Original: \"First try\"\n"
            "[2024-03-05 10:00:00] Ana Lima (+15551234567): Third version (edited 2024-03-05 10:30:00)\n"
            "    Earlier versions: \"One\" \u2192 \"Two\"\n"
            "[2024-03-05 11:00:00] Me: [Message unsent at 2024-03-05 11:01:00] (edited 2024-03-05 11:00:30)\n"
            "[2024-03-05 12:00:00] Ana Lima (+15551234567): Look at this [Shared link: "
            "https://example.com/a?b=1&c=2]\n"
            "[2024-03-06 08:00:00] Me: [Shared link: URL not recoverable from payload "
            "XYZ.pluginPayloadAttachment]\n"
            "[2024-03-06 08:05:00] Ana Lima (+15551234567): Here is the scan [File: scan.pdf]\n"
            "    Read from attachment \u2014 PDF, text recognition (scan.pdf):\n"
            "    Line one\n"
            "    Line two\n"
            "    Line three\n"
            "    Read from attachment \u2014 photograph, text recognition (IMG_1.jpeg):\n"
            "    Photo words\n"
            "[2024-03-06 08:10:00] Me: Tab\there\r\nCR LF and back\\slash, \"quoted\" <b>bold</b>\n"
            "[2024-03-06 08:12:00] Ana Lima (+15551234567): [File: IMG_2.png]\n"
            "[2024-03-06 08:20:00] Ana Lima (+15551234567): [no content]");
    // Compared as std::string because GoogleTest prints those readably and shows a line-by-line
    // difference for long texts.
    EXPECT_EQ(TxtExportService::formatMessages(request).toStdString(), expected.toStdString());
}

TEST_F(TextExportsTest, TxtOfOneMessageWithoutRangeOrAttachments)
{
    // Leaves out the texts and both dates, so the filter line, the attachment count and the note
    // on read texts must all disappear along with the blank lines around them.
    const ExportRequest one{.handleId = "+1555", .displayName = "Bo", .messages = {request.messages.first()}};
    // The digest has to be taken anew, since it covers the messages and this request has one
    // instead of ten.
    const QString hash = ExportContentDigest::of(one.messages, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(TxtExportService::formatMessages(one),
              ExportFormatting::timeZoneNote() + "\n\nContent SHA-256: " + ExportIntegrity::format(hash) +
                  "\n" + kCovers +
                  QString::fromUtf8("\n\n[2024-03-05 09:15:00] Bo (+1555): Hi there \U0001F44B"));
    // A request without messages gives an empty string, not a document with a heading and a digest
    // but no content.
    EXPECT_EQ(TxtExportService::formatMessages({}), "");
}

TEST_F(TextExportsTest, CsvDocumentIsExact)
{
    // QString::fromUtf8 would drop a leading byte order mark.
    const QString expected =
        QChar(0xFEFF) +
        QString::fromUtf8(
            "Date filter: Mar 5, 2024 \u2013 Mar 6, 2024 \u2014 messages outside this range are not "
            "included\r\n"
            "Attachments in this export: 5 \u2014 2 read by the app; 1 not on this computer; 1 not read yet; "
            "1 a kind the app does not read.\r\n") +
        "\"" + QString(kReadNote).replace("\"", "\"\"") + "\"\r\n" +
        "Content SHA-256: " + ExportIntegrity::format(digest) + "\r\n" + "\"" + kCovers + "\"\r\n" +
        "Date (" + ExportFormatting::timeZoneNote() + "),From,Message,Read from attachments\r\n" +
        QString::fromUtf8(
            "2024-03-05 09:15:00,Ana Lima (+15551234567),Hi there \U0001F44B,\r\n"
            "2024-03-05 09:16:30,Me,\"Edited text (edited 2024-03-05 09:20:00) [Original: \"\"First "
            "try\"\"]\",\r\n"
            "2024-03-05 10:00:00,Ana Lima (+15551234567),\"Third version (edited 2024-03-05 10:30:00) "
            "[Earlier versions: \"\"One\"\" \u2192 \"\"Two\"\"]\",\r\n"
            "2024-03-05 11:00:00,Me,[Message unsent at 2024-03-05 11:01:00] (edited 2024-03-05 11:00:30),\r\n"
            "2024-03-05 12:00:00,Ana Lima (+15551234567),Look at this [Shared link: "
            "https://example.com/a?b=1&c=2],\r\n"
            "2024-03-06 08:00:00,Me,[Shared link: URL not recoverable from payload "
            "XYZ.pluginPayloadAttachment],\r\n"
            "2024-03-06 08:05:00,Ana Lima (+15551234567),Here is the scan [File: scan.pdf],"
            "\"Read from attachment \u2014 PDF, text recognition (scan.pdf):\nLine one\nLine two\nLine "
            "three\n\n"
            "Read from attachment \u2014 photograph, text recognition (IMG_1.jpeg):\nPhoto words\"\r\n"
            "2024-03-06 08:10:00,Me,\"Tab\there\r\nCR LF and back\\slash, \"\"quoted\"\" <b>bold</b>\",\r\n"
            "2024-03-06 08:12:00,Ana Lima (+15551234567),[File: IMG_2.png],\r\n"
            "2024-03-06 08:20:00,Ana Lima (+15551234567),[no content],");
    // A field is quoted when it holds a comma, a double quote or a line break, which is why the
    // unsent message stays bare. The fourth column is there even when nothing was read, hence the
    // comma at the end of most rows. Message 7 has two read texts in one field, with a blank line
    // between them, and the line break that ends the first stored text is not doubled up.
    EXPECT_EQ(CsvExportService::buildCsv(request).toStdString(), expected.toStdString());
}

TEST_F(TextExportsTest, CsvWithoutRangeOrAttachmentsStartsWithTheDigestRows)
{
    const ExportRequest plain{
        .handleId = "+1555", .displayName = "Bo", .messages = {request.messages.first()}};
    const QString csv = CsvExportService::buildCsv(plain);
    // The byte order mark survives here because QStringLiteral makes UTF-16 at compile time and
    // does not decode UTF-8 at run time.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("\uFEFFContent SHA-256: "))) << csv.left(40).toStdString();
    // Three line ends for four rows: digest, coverage note, column names and the one message. The
    // last row has none after it.
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 3);
}

// What a chooser was asked, and what it answers.
struct FakeChooser {
    // Comes first so that a chooser can be written as the answer followed by two empty braces for
    // the recorded values.
    SaveLocation answer;
    QString askedName;
    FileTypeGroup askedGroup;

    // The returned function keeps a pointer to this object, so the chooser must outlive the
    // export. The tests declare it before the export and wait for the result in the same scope.
    SaveLocationChooser function()
    {
        return [this](const FileTypeGroup &group, const QString &name) {
            askedGroup = group;
            askedName = name;
            // The future is already finished, so no dialog or user action stands between the
            // question and the write.
            return QtFuture::makeReadyFuture(answer);
        };
    }
};

TEST_F(TextExportsTest, SavesWhereChosenAndWritesNothingOtherwise)
{
    const QString target = folder.filePath("out.txt");
    FakeChooser chooser{{SaveLocation::Kind::chosen, target}, {}, {}};
    auto saved = TxtExportService::exportConversation(request, chooser.function());
    // Waiting runs with a checked outcome because result() on an unfinished future would block the
    // test instead of failing it.
    ASSERT_TRUE(waitFor(saved));
    EXPECT_EQ(saved.result().status, ExportResult::Status::saved);
    // The suggested name is made from the display name, with its space turned into an underscore,
    // and the two days of the date filter.
    EXPECT_EQ(chooser.askedName, "messages_Ana_Lima_2024-03-05_to_2024-03-06.txt");
    EXPECT_EQ(chooser.askedGroup.label, "Text files");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must hold exactly the UTF-8 bytes of the formatted text, with nothing put before or
    // after it and no line ends converted.
    EXPECT_EQ(file.readAll(), TxtExportService::formatMessages(request).toUtf8());

    // Cancelling and being refused both end without a file, but they must reach the caller as
    // different statuses.
    for (const auto kind : {SaveLocation::Kind::cancelled, SaveLocation::Kind::refused}) {
        FakeChooser declining{{kind, {}}, {}, {}};
        auto result = CsvExportService::exportConversation(request, declining.function());
        ASSERT_TRUE(waitFor(result));
        EXPECT_EQ(result.result().status, kind == SaveLocation::Kind::cancelled
                                              ? ExportResult::Status::cancelled
                                              : ExportResult::Status::refused);
        EXPECT_EQ(declining.askedGroup.label, "CSV files");
    }
    // Counted after both declined exports, so an empty or partial file left by either of them
    // would show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2); // the picture and out.txt
}

TEST_F(TextExportsTest, WriteFailureIsReportedNotThrown)
{
    // Neither "missing" nor "missing/folder" exists, so opening the file for writing fails: the
    // export does not create the folders of a chosen path.
    FakeChooser chooser{{SaveLocation::Kind::chosen, folder.filePath("missing/folder/out.csv")}, {}, {}};
    auto result = CsvExportService::exportConversation(request, chooser.function());
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result.result().status, ExportResult::Status::failed);
    // Checks just the fixed start of the message; what follows the colon is left open and printed
    // when the check fails.
    EXPECT_TRUE(result.result().error.startsWith("could not write the file: "))
        << result.result().error.toStdString();
}

} // namespace
