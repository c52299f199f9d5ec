/*
 * Pins down the helpers that prepare content for the PDF: cutting long lines, grouping lines into
 * page-sized chunks, sizing and encoding pictures, and wording headings, message bodies and
 * metadata. The tests call the helpers directly with small inputs and compare exact results,
 * mostly right at a limit. The device name is the exception, as it is checked against the machine
 * the test runs on. For the JPEG quality a small parser reads the encoded bytes themselves.
 */
#include "services/export/pdf_export_helpers.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

// Sizes are in UTF-16 units, so a character outside the basic plane counts as two.
QList<qsizetype> sizesOf(const QStringList &pieces)
{
    QList<qsizetype> sizes;
    for (const QString &piece : pieces)
        sizes.append(piece.size());
    return sizes;
}

// Leaves no newline at the end, so the text has exactly count lines.
QString lines(int count, const QString &line)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(line);
    return all.join('\n');
}

TEST(PdfExportHelpersTest, FitLineCutsLongLinesAtSpaces)
{
    EXPECT_EQ(PdfExportHelpers::fitLine(QString(4950, 'a')).size(), 1);
    EXPECT_EQ(sizesOf(PdfExportHelpers::fitLine(QString(6000, 'a'))), QList<qsizetype>({4950, 1050}));

    // The space sits at index 4000, before the 4950 limit, so the cut moves back to it. The second
    // piece is the space plus 1999 letters, 2000 in all.
    QString spaced = QString(4000, 'a') + ' ' + QString(1999, 'b');
    const QStringList pieces = PdfExportHelpers::fitLine(spaced);
    EXPECT_EQ(sizesOf(pieces), QList<qsizetype>({4000, 2000}));
    EXPECT_TRUE(pieces.at(1).startsWith(' '));
    // The space is kept rather than dropped at the cut, so joining the pieces gives the line back
    // unchanged.
    EXPECT_EQ(pieces.join(""), spaced);

    // A space exactly at the cut begins the next piece.
    spaced = QString(4950, 'a') + ' ' + QString(100, 'b');
    EXPECT_EQ(sizesOf(PdfExportHelpers::fitLine(spaced)), QList<qsizetype>({4950, 101}));

    // A character outside the basic plane is never cut in two.
    const QString emoji = QString(4949, 'a') + QString::fromUtf8("\U0001F600") + QString(100, 'b');
    // The emoji fills units 4949 and 4950, so a cut at 4950 would part its surrogates. The cut
    // falls one earlier and leaves 2 + 100 = 102 units.
    EXPECT_EQ(sizesOf(PdfExportHelpers::fitLine(emoji)), QList<qsizetype>({4949, 102}));
}

TEST(PdfExportHelpersTest, TextChunksFitAPage)
{
    // A chunk ends at a weight of 55 lines or at 2000 characters, whichever comes first. Two lines
    // of 900 characters weigh 10 each, which leaves room for 35 short ones: 37 lines, then 5.
    // Lines of 91 characters weigh 2, but 21 of them with their newlines already make 1931
    // characters and a 22nd would pass 2000, so the character limit decides there.
    const struct {
        const char *what;
        QString text;
        QList<qsizetype> lineCounts;
    } cases[] = {
        {"empty", "", {}},
        {"one line", "hello", {1}},
        {"60 short lines", lines(60, "line"), {55, 5}},
        {"CR, LF and CR LF all break", "a\rb\nc\r\nd", {4}},
        {"long lines weigh by 90 characters", lines(2, QString(900, 'x')) + '\n' + lines(40, "y"), {37, 5}},
        {"2000 characters at most", lines(30, QString(91, 'z')), {21, 9}},
    };
    for (const auto &c : cases) {
        QList<qsizetype> counts;
        // Counting newlines works for the CR case as well because the chunks come back with each
        // kind of break turned into a single newline.
        for (const QString &chunk : PdfExportHelpers::textChunks(c.text))
            counts.append(chunk.count('\n') + 1);
        EXPECT_EQ(counts, c.lineCounts) << c.what;
    }
    EXPECT_EQ(PdfExportHelpers::textChunks("  \n \n  "), QStringList());
    // Blank space is trimmed at the outer ends of the text but kept around the inner line break.
    EXPECT_EQ(PdfExportHelpers::textChunks(" a \n b "), QStringList{"a \n b"});
}

TEST(PdfExportHelpersTest, PicturesAreDrawnAt300PixelsPerInchWithinTheLimits)
{
    // Sizes are in points, 72 to the inch, so a pixel takes 72 / 300 = 0.24: 2147 pixels give
    // 515.28 and 800 give 192.
    const QSizeF large = PdfExportHelpers::pictureDrawSize(QSize(2147, 1610));
    EXPECT_NEAR(large.width(), 515.28, 0.01);
    EXPECT_NEAR(large.height(), 386.4, 0.1);
    EXPECT_EQ(PdfExportHelpers::pictureDrawSize(QSize(800, 600)), QSizeF(192, 144));
    // Unlimited, 4000 pixels would be 960 points high, so here the height limit applies.
    const QSizeF tall = PdfExportHelpers::pictureDrawSize(QSize(1000, 4000));
    EXPECT_NEAR(tall.height(), 420.94488188976374, 1e-9);
    // An empty size is treated as one pixel each way, so the drawn size never becomes zero.
    EXPECT_EQ(PdfExportHelpers::pictureDrawSize(QSize(0, 0)), QSizeF(0.24, 0.24));
}

TEST(PdfExportHelpersTest, HeadingAndContent)
{
    const Message message{.rowid = 3,
                          .text = "body",
                          .date = QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7)),
                          .dateEdited = QDateTime(QDate(2024, 3, 5), QTime(9, 9, 0)),
                          .editHistory = QList<EditHistoryEntry>{{"old"}, {"body"}}};
    EXPECT_EQ(PdfExportHelpers::formatMessageLine(QString("+1555"), "Ana", 2, message),
              "#3  |  2024-03-05 09:08:07  |  Ana (+1555)");
    // The last history entry equals the current text, so just the older one is quoted as the
    // original. Extra blocks follow, each after a blank line.
    EXPECT_EQ(PdfExportHelpers::buildContent(message, {"B1", "B2"}, false, {}),
              "body (edited 2024-03-05 09:09:00)\nOriginal: \"old\"\n\nB1\n\nB2");
    // The text is nothing but the object replacement character that marks an attachment, and it
    // must not show up in the content as text.
    const Message picture{
        .text = QString(QChar(0xFFFC)), .attachmentInfo = "File: a.jpg", .attachmentPath = "/a.jpg"};
    EXPECT_EQ(PdfExportHelpers::buildContent(picture, {"B1"}, true, {}), "B1");
    EXPECT_EQ(PdfExportHelpers::buildContent(picture, {}, false, {}), "[File: a.jpg]");
    EXPECT_EQ(PdfExportHelpers::documentTitle(std::nullopt, "Team"), "Messages with Team");
}

// The first page names the device by host and the operating system's pretty name,
// read from os-release as its format writes it.
TEST(PdfExportHelpersTest, DeviceIsTheHostAndTheSystemsPrettyName)
{
    struct Case {
        const char *name;
        QByteArray osRelease;
        QString prettyName;
    };
    // The key has to match from the start of its line, which rules out X_PRETTY_NAME and the
    // commented entry. Quotes are removed, backslash escapes are resolved, and a missing key gives
    // an empty string.
    const QList<Case> cases{
        {"double quotes",
         "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"single quotes", "PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"no quotes", "PRETTY_NAME=Alpine\n", "Alpine"},
        {"escaped characters", "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ ok\"\n", "Say \"hi\" \\ ok"},
        {"another key ending in the name", "X_PRETTY_NAME=\"no\"\nPRETTY_NAME=\"yes\"\n", "yes"},
        {"none", "NAME=Debian\n# PRETTY_NAME=commented\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PdfExportHelpers::prettyNameFromOsRelease(c.osRelease), c.prettyName) << c.name;

    QFile osRelease("/etc/os-release");
    if (!osRelease.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /etc/os-release here";
    const QString system = PdfExportHelpers::prettyNameFromOsRelease(osRelease.readAll());
    EXPECT_EQ(PdfExportHelpers::deviceName(), QSysInfo::machineHostName() + ", " + system);
    const QString metadata = PdfExportHelpers::buildMetadataFor(
        {.displayName = "Ana",
         .messages = {{.rowid = 1, .text = "hi", .date = QDateTime(QDate(2024, 3, 5), QTime(9, 0))}},
         .exportedAt = QDateTime(QDate(2024, 4, 1), QTime(9, 0))});
    // value(2) yields an empty string when there are fewer than three lines, so the comparison
    // fails instead of reading past the end.
    EXPECT_EQ(metadata.split('\n').value(2), "Device: " + QSysInfo::machineHostName() + ", " + system);
}

// The first quantisation table of a JPEG, in the order it is stored.
QList<int> firstQuantisationTable(const QByteArray &jpeg)
{
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 < jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        // The length is big-endian and counts its own two bytes but not the marker, hence the step
        // of 2 + length below. The uchar casts keep bytes from 0x80 up from turning negative.
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (uchar(jpeg[at + 1]) == 0xDB) {
            QList<int> table;
            // The entries start after the marker, the length and one byte holding precision and
            // table number: 2 + 2 + 1 = 5.
            for (qsizetype i = at + 5; i < at + 5 + 64 && i < jpeg.size(); ++i)
                table.append(uchar(jpeg[i]));
            return table;
        }
        at += 2 + length;
    }
    return {};
}

// Pictures are kept as JPEG at quality 85, whatever the picture was: the standard
// luminance table's first entries 16, 11, 12 scaled to 30 % (quality 85) give 5, 3, 4.
TEST(PdfExportHelpersTest, PicturesAreKeptAsJpegAtQuality85)
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 40, 128));
    const QByteArray jpeg = PdfExportHelpers::documentJpeg(picture);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // Each entry is scaled as (value * 30 + 50) / 100 in whole numbers: 530 / 100 = 5, 380 / 100 =
    // 3, 410 / 100 = 4.
    EXPECT_EQ(firstQuantisationTable(jpeg).first(3), QList<int>({5, 3, 4}));
    const QImage stored = QImage::fromData(jpeg, "JPEG");
    ASSERT_EQ(stored.size(), picture.size());
    // Half-transparent red laid on white.
    EXPECT_NEAR(QColor(stored.pixel(10, 10)).green(), 147, 6);
}

} // namespace
