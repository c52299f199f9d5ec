/*
 * Exports whole conversations to PDF files in a temporary folder and reads them back with
 * command-line tools, so the checks apply to the finished document. The fixture supplies a
 * request, a channel that answers with an emoji picture, and a chooser that replaces the save
 * dialog. Tests change the request and then call the shared export method. The content digest is
 * also compared with the text, CSV and HTML exports, which have to agree on it.
 */
#include "binary_messenger.h"
#include "app/services/export_fixture.h"
#include "method_channel.h"
#include "services/export/csv_export_service.h"
#include "services/platform/emoji_images.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_integrity.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"
#include "support/event_loop.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

// Encodes a yellow disc on a transparent ground as PNG, giving the channel handler real image data
// to send.
QByteArray emojiPng()
{
    QImage image(48, 48, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor(250, 200, 0));
    painter.drawEllipse(2, 2, 44, 44);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Finds the printed digest: 64 hex digits and the seven spaces that group them make 71 characters.
// Without a match the result is a null string, so comparing it with a real digest fails.
QString digestLine(const QString &text)
{
    const QRegularExpressionMatch match = QRegularExpression("Content SHA-256: ([0-9a-f ]{71})").match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

class PdfExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected strings below contain dates such as "Apr 1, 2024", which depend on the
        // locale.
        fx::useUsEnglish();
        // The picture has to be written first, since the request is built from its path.
        picture = fx::writePicture(folder);
        request = fx::request(picture);
        embedding::MethodChannel(&messenger, "com.larkvault.app/emoji")
            .setMethodCallHandler([](const embedding::MethodCall &, embedding::MethodResultReply reply) {
                reply.success(emojiPng());
            });
    }

    // Runs one export with a fixed export time and returns its result. The chooser answers at once
    // with a path in the temporary folder and notes in asked what the user would have been
    // offered. The request belongs to the fixture, so changes a test makes to it beforehand take
    // effect here.
    ExportResult exportPdf(const QString &name, const QDateTime &exportedAt, QList<int> *reported = nullptr)
    {
        const SaveLocationChooser choose = [this, name](const FileTypeGroup &group,
                                                        const QString &suggested) {
            asked = group.label + " " + suggested;
            return QtFuture::makeReadyFuture(SaveLocation{SaveLocation::Kind::chosen, folder.filePath(name)});
        };
        const ExportProgress progress = [reported](int done, int total) {
            // Packs both numbers into one, so 3 of 10 is stored as 310. Without a list the
            // progress is ignored.
            if (reported)
                reported->append(done * 100 + total);
        };
        request.exportedAt = exportedAt;
        auto future = PdfExportService::exportConversation(request, progress, choose, emoji);
        // Has to finish before the method returns, because the chooser holds this and writes to
        // asked.
        EXPECT_TRUE(waitFor(future, 60000));
        return future.result();
    }

    embedding::LocalMessenger messenger;
    std::shared_ptr<EmojiImages> emoji = std::make_shared<EmojiImages>(&messenger);
    QTemporaryDir folder;
    QString picture;
    ExportRequest request;
    QString asked;
};

TEST_F(PdfExportTest, DocumentTextHoldsHeadingsMetadataAndMessages)
{
    QList<int> reported;
    const ExportResult result = exportPdf("out.pdf", QDateTime(QDate(2024, 4, 1), QTime(14, 5)), &reported);
    ASSERT_EQ(result.status, ExportResult::Status::saved) << result.error.toStdString();
    EXPECT_EQ(asked, "PDF files messages_Ana_Lima_2024-03-05_to_2024-03-06.pdf");
    // One progress report for each of the ten messages.
    EXPECT_EQ(reported.size(), 10);
    const QString text = fx::pdfText(result.path);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext could not read the document";

    // These are the strings as read back from the PDF. The message headings have single spaces
    // around the bars, although PdfExportHelpers::formatMessageLine puts two there.
    const QStringList expectedLines{
        "Messages with Ana Lima (+15551234567)",
        "Conversation: Ana Lima",
        "Export Date: Apr 1, 2024 at 14:05",
        "Total Messages: 10",
        QString::fromUtf8("Date Range: Mar 5, 2024 \u2013 Mar 6, 2024"),
        QString::fromUtf8(
            "Date filter: Mar 5, 2024 \u2013 Mar 6, 2024 \u2014 messages outside this range are not "
            "included"),
        "Participants: Ana Lima (+15551234567)",
        "Images: reduced to at most 2147 px on the longest side for this document.",
        "#1 | 2024-03-05 09:15:00 | Ana Lima (+15551234567)",
        "#2 | 2024-03-05 09:16:30 | Me",
        "#10 | 2024-03-06 08:20:00 | Ana Lima (+15551234567)",
        "Edited text (edited 2024-03-05 09:20:00)",
        "Original: \"First try\"",
        "[Message unsent at 2024-03-05 11:01:00] (edited 2024-03-05 11:00:30)",
        "Look at this [Shared link: https://example.com/a?b=1&c=2]",
        "Here is the scan [File: scan.pdf]",
        "Line three",
        "CR LF and back\\slash, \"quoted\" <b>bold</b>",
        "[no content]",
        "Page 1 of 1 | Exported by Larkvault",
    };
    // Each line is searched for on its own, so the order in the document is not checked. A failure
    // prints the whole text to show what was there instead.
    for (const QString &line : expectedLines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n---\n" << text.toStdString();
    // The photo's text is left out where the picture itself is shown.
    EXPECT_FALSE(text.contains("Photo words"));
    // The emoji is a picture, not a code-point marker.
    EXPECT_FALSE(text.contains("U+1F44B"));
}

TEST_F(PdfExportTest, DigestIsTheSameInEveryFormatAndOnEveryDay)
{
    // The expected value is computed straight from the request. The export time is not among the
    // arguments, which is why two exports on different days must print the same digest.
    const QString digest = ExportIntegrity::format(
        ExportContentDigest::of(request.messages, request.texts, request.dateTo, request.dateFrom));
    const ExportResult first = exportPdf("day1.pdf", QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    const ExportResult second = exportPdf("day2.pdf", QDateTime(QDate(2025, 1, 2), QTime(23, 59)));
    const QString firstText = fx::pdfText(first.path);
    const QString secondText = fx::pdfText(second.path);
    EXPECT_TRUE(firstText.contains("Export Date: Apr 1, 2024 at 09:00"));
    EXPECT_TRUE(secondText.contains("Export Date: Jan 2, 2025 at 23:59"));
    EXPECT_EQ(digestLine(firstText), digest);
    EXPECT_EQ(digestLine(secondText), digest);
    EXPECT_EQ(digestLine(TxtExportService::formatMessages(request)), digest);
    EXPECT_EQ(digestLine(CsvExportService::buildCsv(request)), digest);
    // The picture map is left empty here, and the digest still has to match: it depends on the
    // messages, not on the pictures embedded in the page.
    const QString page = HtmlExportService::buildHtml(request, {});
    EXPECT_EQ(digestLine(page), digest);
    // The page also carries the digest in an attribute without the spaces. The copy is needed
    // because remove() changes the string it is called on.
    EXPECT_TRUE(page.contains("content=\"" + QString(digest).remove(' ') + "\""));

    // The order of the messages is part of the digest, so newest first must give another value,
    // though again the same one in PDF and text.
    std::reverse(request.messages.begin(), request.messages.end());
    const ExportResult newest = exportPdf("newest.pdf", QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    const QString newestText = fx::pdfText(newest.path);
    EXPECT_NE(digestLine(newestText), digest);
    EXPECT_EQ(digestLine(newestText), digestLine(TxtExportService::formatMessages(request)));
    // The metadata's range still starts with the oldest day.
    EXPECT_TRUE(newestText.contains(QString::fromUtf8("Date Range: Mar 5, 2024 \u2013 Mar 6, 2024")));
    // Numbers follow the position in the export: this message was #10 before the list was
    // reversed.
    EXPECT_TRUE(newestText.contains("#1 | 2024-03-06 08:20:00"));
}

// Calls the service directly, since the fixture's method always answers with a chosen path. The
// location is settled before any work starts, so without one no progress may be reported.
TEST_F(PdfExportTest, CancelledOrRefusedBuildsNothing)
{
    for (const auto kind : {SaveLocation::Kind::cancelled, SaveLocation::Kind::refused}) {
        bool progressed = false;
        auto future = PdfExportService::exportConversation(
            request, [&progressed](int, int) { progressed = true; },
            [kind](const FileTypeGroup &, const QString &) {
                return QtFuture::makeReadyFuture(SaveLocation{kind, {}});
            },
            emoji);
        // The progress callback refers to a local variable of this loop, so the export must be
        // over before the next round.
        ASSERT_TRUE(waitFor(future));
        EXPECT_EQ(future.result().status, kind == SaveLocation::Kind::cancelled
                                              ? ExportResult::Status::cancelled
                                              : ExportResult::Status::refused);
        EXPECT_FALSE(progressed);
    }
}

TEST_F(PdfExportTest, LongTextsFlowOverPagesAndUnreadablePicturesBecomePlaceholders)
{
    QStringList longLines;
    for (int i = 1; i <= 400; ++i)
        longLines.append(QString("line %1 of a long message").arg(i));
    request.messages = {
        {.rowid = 1, .text = longLines.join('\n'), .date = fx::at(5, 9, 0)},
        {.rowid = 2,
         .text = "after",
         .isFromMe = true,
         .date = fx::at(5, 9, 1),
         .attachmentInfo = "File: broken.jpg",
         .attachmentPath = folder.filePath("broken.jpg")},
    };
    // Cleared along with the messages, so no text belonging to the fixture's own conversation is
    // left over.
    request.texts = {};
    QFile broken(folder.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists and has a picture's suffix but cannot be decoded. This tests a failed decode
    // rather than a missing file.
    broken.write("not a picture");
    broken.close();

    const ExportResult result = exportPdf("long.pdf", QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    ASSERT_EQ(result.status, ExportResult::Status::saved);
    const QString text = fx::pdfText(result.path);
    EXPECT_TRUE(text.contains("line 400 of a long message"));
    EXPECT_TRUE(text.contains("[File: broken.jpg]"));
    const QRegularExpressionMatch pages = QRegularExpression("Page 1 of (\\d+)").match(text);
    ASSERT_TRUE(pages.hasMatch());
    // Only a lower limit, as the exact number of pages depends on the layout.
    EXPECT_GE(pages.captured(1).toInt(), 4);
    // The total captured from page 1 must appear on page 2 as well, so the footers have to agree
    // on the final count.
    EXPECT_TRUE(text.contains("Page 2 of " + pages.captured(1)));
}

// The images of a PDF as pdfimages lists them: one line per image after two of heading.
int imagesIn(const QString &pdf)
{
    QProcess process;
    process.start("pdfimages", {"-list", pdf});
    // A tool that is missing, too slow or failing gives -1, which cannot be mistaken for a number
    // of images.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    // Empty parts are skipped because the output ends in a newline and would otherwise count one
    // line too many. Five lines of output mean three images.
    return int(QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size()) - 2;
}

TEST_F(PdfExportTest, EveryPictureOfAMessageIsDrawn)
{
    request.messages = {fx::severalPictures(folder)};
    request.texts = {};
    const ExportResult result = exportPdf("several.pdf", QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
    ASSERT_EQ(result.status, ExportResult::Status::saved);
    // pdfimages lists a transparency mask as an image of its own, so exactly 3 also means that the
    // pictures are stored without masks.
    EXPECT_EQ(imagesIn(result.path), 3);
    // A picture that is drawn must not be named by its placeholder text too.
    EXPECT_FALSE(fx::pdfText(result.path).contains("Image: red.png"));
}

} // namespace
