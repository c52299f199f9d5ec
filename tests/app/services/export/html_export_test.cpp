/*
 * Tests the HTML export from picture loading to the finished page, and checks in places that the
 * PDF helpers treat a picture the same way. Most tests first turn the messages' pictures into a
 * map from path to data URI, then pass that map to the page builder, which falls back to the
 * attachment's description where the map has no entry. The fixture gives each test a fresh folder,
 * picture and request, which tests edit before building. One test also runs the full export to a
 * file and compares its pictures with those of the two-step route.
 */
#include "app/services/export_fixture.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/export_integrity.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_helpers.h"
#include "services/platform/image_utils.h"
#include "services/platform/picture_decoding.h"
#include "support/event_loop.h"

#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <QProcess>

#include <gtest/gtest.h>

namespace fx = export_fixture;

namespace {

// PageIsExact compares the page with this text character by character, so any change to the
// exported styles, even in spacing, has to be repeated here. The literal ends with a line feed and
// the expected page adds another before the closing style tag, which leaves an empty line there.
const char *const kStyleSheet = R"(* { margin: 0; padding: 0; box-sizing: border-box; }
body {
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif;
  background: #f5f5f5;
  color: #222;
}
.container {
  max-width: 720px;
  margin: 0 auto;
  padding: 24px 16px;
}
h1 {
  font-size: 22px;
  font-weight: 600;
  margin-bottom: 4px;
}
.date-range {
  font-size: 13px;
  color: #888;
  margin-bottom: 20px;
}
.day-header {
  text-align: center;
  font-size: 13px;
  color: #888;
  margin: 20px 0 10px;
  font-weight: 500;
}
.message-row {
  display: flex;
  margin-bottom: 6px;
}
.message-row.sent { justify-content: flex-end; }
.message-row.received { justify-content: flex-start; }
.bubble {
  max-width: 75%;
  padding: 8px 14px;
  border-radius: 18px;
  word-wrap: break-word;
  line-height: 1.4;
}
.bubble.sent {
  background: #007aff;
  color: #fff;
  border-bottom-right-radius: 4px;
}
.bubble.received {
  background: #e5e5ea;
  color: #000;
  border-bottom-left-radius: 4px;
}
.sender {
  font-size: 11px;
  font-weight: 600;
  margin-bottom: 2px;
  opacity: 0.75;
}
.text { font-size: 15px; }
.image { margin: 6px 0; }
.image img { max-width: 100%; max-height: 300px; border-radius: 10px; }
.attachment {
  font-size: 13px;
  margin-top: 4px;
  opacity: 0.8;
}
.bubble.unsent {
  background: #f2f2f2;
  color: #888;
  font-style: italic;
  border: 1px solid #ddd;
}
.edited {
  font-size: 11px;
  margin-top: 3px;
  opacity: 0.7;
  font-style: italic;
}
.edit-history {
  font-size: 11px;
  margin-top: 3px;
  padding: 4px 6px;
  border-left: 2px solid currentColor;
  opacity: 0.7;
}
.attachment-text {
  font-size: 11px;
  margin-top: 4px;
  padding: 4px 6px;
  border-left: 2px solid currentColor;
  white-space: pre-wrap;
  opacity: 0.75;
}
.time {
  font-size: 10px;
  margin-top: 4px;
  opacity: 0.55;
}
)";

// One bubble as the page writes it.
QString bubble(const char *side, const QString &sender, const QString &inner, const char *time,
               bool unsent = false)
{
    // The three values go in through one arg call, so a percent sign in the sender is not taken
    // for a place marker. The inner markup is appended afterwards and never scanned. %1 is used
    // twice: side "sent" with unsent set gives the row class "message-row sent" and the bubble
    // class "bubble sent unsent".
    return QStringLiteral("<div class=\"message-row %1\">\n<div class=\"bubble %1%2\">\n<div "
                          "class=\"sender\">%3</div>\n")
               .arg(QLatin1String(side), unsent ? QStringLiteral(" unsent") : QString(), sender) +
           inner + "<div class=\"time\">" + QLatin1String(time) + "</div>\n</div>\n</div>\n";
}

class HtmlExportTest : public ::testing::Test {
protected:
    // The locale comes first because the page spells out day names and dates in it. The cache is
    // emptied before the picture is written, so that a test does not depend on pictures an earlier
    // one loaded. The request is built last because it refers to the picture's path.
    void SetUp() override
    {
        fx::useUsEnglish();
        ImageUtils::clearCache();
        picture = fx::writePicture(folder);
        request = fx::request(picture);
    }

    // The folder and its files are deleted with the fixture object, so paths in the request are
    // good for one test.
    QTemporaryDir folder;
    QString picture;
    ExportRequest request;
};

TEST_F(HtmlExportTest, PageIsExact)
{
    // Each progress call is packed into one number, done times 100 plus total, so 310 means 3 of
    // 10. The expected list runs from 0 of 10 to 9 of 10: one call per message, whether or not it
    // has a picture, and none for 10 of 10.
    QList<int> reported;
    const PictureDataMap pictures = HtmlExportService::resolveImageDataUris(
        request.messages, [&reported](int done, int total) { reported.append(done * 100 + total); });
    EXPECT_EQ(reported, QList<int>({10, 110, 210, 310, 410, 510, 610, 710, 810, 910}));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The PNG goes into the page byte for byte, without being decoded and encoded again, so the
    // file's own base64 is the expected value. The map has this single entry although other
    // messages have attachments too.
    const QString dataUri = "data:image/png;base64," + QString::fromLatin1(file.readAll().toBase64());
    EXPECT_EQ(pictures, PictureDataMap({{picture, dataUri}}));

    // The end of the date range is passed before its start.
    const QString digest =
        ExportContentDigest::of(request.messages, request.texts, request.dateTo, request.dateFrom);
    const QString ana = "Ana Lima (+15551234567)";
    // The first literal is wrapped in a QString so that the additions after it join strings. The
    // digest, the time zone note and the picture data come from calls because they depend on the
    // data or the machine; the rest is spelled out. The digest is expected twice: plain in the
    // meta tag and passed through ExportIntegrity::format in the visible note.
    const QString expected =
        QString("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                "<meta name=\"lvt-content-sha256\" content=\"") +
        digest + "\">\n" + "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n" +
        "<title>Messages with " + ana + "</title>\n<style>\n" + kStyleSheet +
        "\n</style>\n</head>\n<body>\n" + "<div class=\"container\">\n<h1>Conversation with " + ana +
        "</h1>\n" + "<p class=\"filter-note\">" + ExportFormatting::timeZoneNote() + "</p>\n" +
        QString::fromUtf8("<p class=\"filter-note\">Date filter: Mar 5, 2024 \u2013 Mar 6, 2024 \u2014 "
                          "messages outside this range "
                          "are not included</p>\n"
                          "<p class=\"filter-note\">Attachments in this export: 5 \u2014 2 read by the app; "
                          "1 not on this computer; 1 not "
                          "read yet; 1 a kind the app does not read.</p>\n"
                          "<p class=\"filter-note\">Read from attachment: where this document cannot show an "
                          "attached file, the text "
                          "the app read out of it is printed under the message, marked &quot;Read from "
                          "attachment&quot;. It was read "
                          "by software \u2014 text recognition for pictures and scans, the file&#39;s own "
                          "text otherwise \u2014 and "
                          "was not typed by the sender. Text recognition makes mistakes; the attachment "
                          "itself is the record.</p>\n") +
        "<p class=\"filter-note\">Content SHA-256: " + ExportIntegrity::format(digest) +
        QString::fromUtf8(
            "<br>Covers the messages and the completeness statements in this document. Excludes the "
            "export date, the device and the layout, so exporting this conversation again \u2014 on any "
            "day, in any of the formats \u2014 reproduces the same value.</p>\n") +
        "<p class=\"date-range\">2024-03-05 09:15:00 &ndash; 2024-03-06 08:20:00 &bull; 10 messages</p>\n" +
        "<div class=\"day-header\">Tuesday, March 5, 2024</div>\n" +
        bubble("received", ana, QString::fromUtf8("<div class=\"text\">Hi there \U0001F44B</div>\n"),
               "2024-03-05 09:15:00") +
        bubble("sent", "Me",
               "<div class=\"text\">Edited text</div>\n<div class=\"edited\">(edited 2024-03-05 "
               "09:20:00)</div>\n"
               "<div class=\"edit-history\">Original: &quot;First try&quot;</div>\n",
               "2024-03-05 09:16:30") +
        bubble("received", ana,
               QString::fromUtf8(
                   "<div class=\"text\">Third version</div>\n<div class=\"edited\">(edited 2024-03-05 "
                   "10:30:00)</div>\n<div class=\"edit-history\">Earlier versions: &quot;One&quot; "
                   "\u2192 &quot;Two&quot;</div>\n"),
               "2024-03-05 10:00:00") +
        bubble("sent", "Me",
               "<div class=\"text\">[Message unsent at 2024-03-05 11:01:00]</div>\n"
               "<div class=\"edited\">(edited 2024-03-05 11:00:30)</div>\n",
               "2024-03-05 11:00:00", true) +
        bubble("received", ana,
               "<div class=\"text\">Look at this [Shared link: https://example.com/a?b=1&amp;c=2]</div>\n",
               "2024-03-05 12:00:00") +
        "<div class=\"day-header\">Wednesday, March 6, 2024</div>\n" +
        bubble("sent", "Me",
               "<div class=\"text\">[Shared link: URL not recoverable from payload "
               "XYZ.pluginPayloadAttachment]</div>\n",
               "2024-03-06 08:00:00") +
        bubble("received", ana,
               QString::fromUtf8(
                   "<div class=\"text\">Here is the scan [File: scan.pdf]</div>\n"
                   "<div class=\"attachment-text\">Read from attachment \u2014 PDF, text recognition "
                   "(scan.pdf):\nLine one\nLine two\nLine three</div>\n"),
               "2024-03-06 08:05:00") +
        bubble("sent", "Me",
               "<div class=\"text\">Tab\there\r\nCR LF and back\\slash, &quot;quoted&quot; "
               "&lt;b&gt;bold&lt;/b&gt;</div>\n",
               "2024-03-06 08:10:00") +
        bubble("received", ana,
               "<div class=\"image\"><img src=\"" + dataUri + "\" alt=\"attachment\"></div>\n",
               "2024-03-06 08:12:00") +
        bubble("received", ana, "<div class=\"text\">[no content]</div>\n", "2024-03-06 08:20:00") +
        "</div>\n</body>\n</html>\n";
    // Comparing std::string values lets GoogleTest print a line-by-line difference when the page
    // changes.
    EXPECT_EQ(HtmlExportService::buildHtml(request, pictures).toStdString(), expected.toStdString());
}

TEST_F(HtmlExportTest, MissingPictureShowsItsDescriptionAndNewestFirstReversesTheDays)
{
    // Index 8 is the picture message of the fixture, sent on March 6 at 08:12. Its text is the
    // object replacement character, which stands in for an attachment, and its new path names a
    // file that was never created, so the picture map gets no entry for it.
    request.messages.replace(8, Message{.rowid = 9,
                                        .text = QString(QChar(0xFFFC)),
                                        .date = fx::at(6, 8, 12),
                                        .attachmentInfo = "File: IMG_2.png",
                                        .attachmentPath = folder.filePath("gone.png")});
    // The page follows the order of the list and does not sort it. After the reversal the range in
    // the heading therefore runs from the latest message to the earliest, and Wednesday comes
    // before Tuesday.
    std::reverse(request.messages.begin(), request.messages.end());
    const QString page =
        HtmlExportService::buildHtml(request, HtmlExportService::resolveImageDataUris(request.messages, {}));
    EXPECT_FALSE(page.contains("<img"));
    EXPECT_TRUE(page.contains("<div class=\"text\">[File: IMG_2.png]</div>"));
    EXPECT_TRUE(page.contains("2024-03-06 08:20:00 &ndash; 2024-03-05 09:15:00 &bull; 10 messages"));
    EXPECT_LT(page.indexOf("Wednesday, March 6, 2024"), page.indexOf("Tuesday, March 5, 2024"));
    // The quote and bracket in the search text keep the style sheet's .day-header rule out of the
    // count, which leaves one heading for each of the two days.
    EXPECT_EQ(page.count("day-header\">"), 2);
}

TEST_F(HtmlExportTest, AnEmptyPictureShowsItsLabel)
{
    // Opening for writing and closing at once creates a file of zero bytes. Unlike the missing
    // file in the test above, this one exists, so a check for existence alone would let an image
    // tag with no data into the page.
    const QString empty = folder.filePath("empty.png");
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    request.messages = {{.rowid = 1,
                         .text = QString(QChar(0xFFFC)),
                         .date = fx::at(6, 8, 12),
                         .attachmentInfo = "Image: empty.png",
                         .attachmentPath = empty}};
    const QString page =
        HtmlExportService::buildHtml(request, HtmlExportService::resolveImageDataUris(request.messages, {}));
    EXPECT_FALSE(page.contains("<img"));
    EXPECT_TRUE(page.contains("<div class=\"text\">[Image: empty.png]</div>"));
}

// A WebP picture is decoded, scaled down and stored as PNG, unlike the PNG in PageIsExact, whose
// bytes are kept. The width of 900 becomes 400 and the height follows in proportion: 300 * 400 /
// 900 = 133.3, so 133. Saving the source file needs Qt's WebP plugin.
TEST_F(HtmlExportTest, ConvertedKindsAreEmbeddedAsPng)
{
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString webp = folder.filePath("wide.webp");
    ASSERT_TRUE(image.save(webp, "WEBP"));
    const PictureDataMap pictures =
        HtmlExportService::resolveImageDataUris({{.rowid = 1, .attachmentPath = webp}}, {});
    const QString uri = pictures.value(webp);
    ASSERT_TRUE(uri.startsWith("data:image/png;base64,"));
    // The prefix "data:image/png;base64," is 22 characters long, so the base64 text starts at
    // index 22.
    const QImage embedded = QImage::fromData(QByteArray::fromBase64(uri.mid(22).toLatin1()), "PNG");
    EXPECT_EQ(embedded.size(), QSize(400, 133));
}

// Computes the CRC-32 that closes each PNG chunk, one bit at a time with the lowest bit first. The
// register starts with all bits set and is inverted at the end, as the PNG standard requires.
// Without a table it is slow, which does not matter for chunks this small.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        // The cast stops sign extension where char is signed: a byte of 0x89 would otherwise
        // become 0xFFFFFF89 and flip the upper 24 bits as well.
        crc ^= quint8(byte);
        // Subtracting the lowest bit from zero gives a mask of all ones when the bit is 1 and zero
        // when it is 0, so the polynomial is applied for set bits without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header says width x height, followed by a few bytes of picture data:
// enough for a reader to learn its size, a few hundred bytes on disk.
QByteArray pngOfSize(quint32 width, quint32 height)
{
    // The signature holds no zero byte, so the constructor takes all eight bytes. Append mode
    // makes the stream write after them.
    QByteArray png("\x89PNG\r\n\x1a\n");
    QDataStream stream(&png, QIODevice::Append);
    // The length counts the data alone, while the checksum covers type and data. Both strings are
    // written raw, because the stream operator for QByteArray would put a length of its own before
    // them. QDataStream writes numbers in big-endian order by default, which is what PNG uses.
    const auto chunk = [&stream](const QByteArray &type, const QByteArray &data) {
        stream << quint32(data.size());
        stream.writeRawData(type.constData(), int(type.size()));
        stream.writeRawData(data.constData(), int(data.size()));
        stream << pngCrc(type + data);
    };
    QByteArray header;
    // The header data is 13 bytes: two four-byte sizes, then bit depth 8, colour type 2 for RGB,
    // and zeros for the compression, filter and interlace methods.
    QDataStream(&header, QIODevice::WriteOnly) << width << height << quint8(8) << quint8(2) << quint8(0)
                                               << quint8(0) << quint8(0);
    chunk("IHDR", header);
    // qCompress puts a four-byte length before the zlib stream, and PNG wants the stream alone.
    // The 256 bytes inside do not fill even the first row of a picture 30000 wide, which takes 1 +
    // 3 * 30000 bytes.
    chunk("IDAT", qCompress(QByteArray(256, '\0')).mid(4));
    chunk("IEND", {});
    return png;
}

// What the window will not decode is not embedded either, and the PDF draws its label:
// the limit is what Qt's readers allocate, at 4 bytes a pixel.
TEST_F(HtmlExportTest, APictureTooLargeToDecodeIsNeitherEmbeddedNorDrawn)
{
    // The limit is in mebibytes. With a limit of 128 the result is 128 * 1048576 / 4 / 1024 =
    // 32768, so a picture of 32768 x 1024 needs exactly the limit and one column more exceeds it.
    // The shift is done in 64 bits because a limit of 2048 would already overflow an int.
    const int widestAt1024 = int((qint64(QImageReader::allocationLimit()) << 20) / 4 / 1024);
    const struct {
        QSize size;
        bool shown;
    } cases[] = {
        {{30000, 30000}, false},
        {{widestAt1024 + 1, 1024}, false},
        {{widestAt1024, 1024}, true},
    };
    for (const auto &c : cases) {
        // The same file is looked at through the page, the window's image code and the PDF's
        // probe, and the three must agree. Clearing the cache keeps one size from affecting the
        // next.
        ImageUtils::clearCache();
        const QString name = QStringLiteral("big%1.png").arg(c.size.width());
        const QString path = folder.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOfSize(c.size.width(), c.size.height()));
        file.close();
        request.messages = {{.rowid = 1,
                             .text = QString(QChar(0xFFFC)),
                             .date = fx::at(6, 8, 12),
                             .attachmentInfo = "Image: " + name,
                             .attachmentPath = path}};
        const QString page =
            HtmlExportService::buildHtml(request, HtmlExportService::resolveImageDataUris(request.messages, {}));
        EXPECT_EQ(page.contains("<img src=\"data:image/png;base64,"), c.shown) << name.toStdString();
        EXPECT_EQ(page.contains("<div class=\"text\">[Image: " + name + "]</div>"), !c.shown)
            << name.toStdString();
        EXPECT_EQ(ImageUtils::imageBytes(path).has_value(), c.shown) << name.toStdString() << ": the window";
        EXPECT_EQ(PictureDecoding::probe(path, PdfExportHelpers::kAttachmentResamplePixels).isValid(), c.shown)
            << name.toStdString() << ": the PDF";
    }
}

// Every picture of a message is embedded, in order, whether the pictures are read
// ahead while the page is streamed or all read first; one that cannot be read leaves
// the description shown.
TEST_F(HtmlExportTest, EveryPictureOfAMessageIsEmbedded)
{
    Message several = fx::severalPictures(folder);
    // The braces copy the fixture's first message before the list is replaced, so reading from the
    // list being assigned works. That message carries no picture and adds nothing to the counts.
    request.messages = {several, request.messages.at(0)};
    request.texts = {};
    // Runs the whole export without a dialog: the chooser answers at once with a file in the test
    // folder. EXPECT is used in here because a fatal ASSERT needs a function that returns void.
    // Both calls choose p.html, so the second export has to replace the first for the later count
    // of 2 to hold.
    const auto streamed = [this] {
        const SaveLocationChooser choose = [this](const FileTypeGroup &, const QString &) {
            return QtFuture::makeReadyFuture(SaveLocation{SaveLocation::Kind::chosen, folder.filePath("p.html")});
        };
        auto future = HtmlExportService::exportConversation(request, {}, choose);
        EXPECT_TRUE(waitFor(future, 60000));
        QFile page(future.result().path);
        EXPECT_TRUE(page.open(QIODevice::ReadOnly));
        return QString::fromUtf8(page.readAll());
    };
    const auto allFirst = [this] {
        return HtmlExportService::buildHtml(request, HtmlExportService::resolveImageDataUris(request.messages, {}));
    };
    for (const QString &page : {streamed(), allFirst()}) {
        EXPECT_EQ(page.count("<img src=\"data:image/png;base64,"), 3);
        // The capture ends at the closing quote of the src attribute, so each match gives one
        // picture's base64 text. The first pixel of each decoded picture shows its colour, and the
        // list of colours proves the order as well as the presence.
        QList<QColor> colours;
        for (const QRegularExpressionMatch &match :
             QRegularExpression("<img src=\"data:image/png;base64,([^\"]+)\"").globalMatch(page)) {
            const QImage image = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()));
            colours.append(image.pixelColor(0, 0));
        }
        EXPECT_EQ(colours, QList<QColor>({Qt::red, Qt::green, Qt::blue}));
        EXPECT_FALSE(page.contains("Image: red.png"));
    }

    // Removes the second picture, the green one. The cache has to be cleared too, or the picture
    // loaded in the first round could still be served. The two remaining pictures stay embedded,
    // and the description that was hidden before now appears in full, naming all three files and
    // not just the lost one.
    QFile::remove(several.attachments.at(1).path.value());
    ImageUtils::clearCache();
    for (const QString &page : {streamed(), allFirst()}) {
        EXPECT_EQ(page.count("<img src=\"data:image/png;base64,"), 2);
        EXPECT_TRUE(page.contains("[Image: red.png, Image: green.png, Image: blue.png]"));
    }
}

} // namespace
