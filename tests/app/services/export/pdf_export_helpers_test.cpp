#include "services/export/pdf_export_helpers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QList<qsizetype> sizesOf(const QStringList &pieces)
{
    QList<qsizetype> sizes;
    for (const QString &piece : pieces)
        sizes.append(piece.size());
    return sizes;
}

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

    QString spaced = QString(4000, 'a') + ' ' + QString(1999, 'b');
    const QStringList pieces = PdfExportHelpers::fitLine(spaced);
    EXPECT_EQ(sizesOf(pieces), QList<qsizetype>({4000, 2000}));
    EXPECT_TRUE(pieces.at(1).startsWith(' '));
    EXPECT_EQ(pieces.join(""), spaced);

    // A space exactly at the cut begins the next piece.
    spaced = QString(4950, 'a') + ' ' + QString(100, 'b');
    EXPECT_EQ(sizesOf(PdfExportHelpers::fitLine(spaced)), QList<qsizetype>({4950, 101}));

    // A character outside the basic plane is never cut in two.
    const QString emoji = QString(4949, 'a') + QString::fromUtf8("\U0001F600") + QString(100, 'b');
    EXPECT_EQ(sizesOf(PdfExportHelpers::fitLine(emoji)), QList<qsizetype>({4949, 102}));
}

TEST(PdfExportHelpersTest, TextChunksFitAPage)
{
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
        for (const QString &chunk : PdfExportHelpers::textChunks(c.text))
            counts.append(chunk.count('\n') + 1);
        EXPECT_EQ(counts, c.lineCounts) << c.what;
    }
    EXPECT_EQ(PdfExportHelpers::textChunks("  \n \n  "), QStringList());
    EXPECT_EQ(PdfExportHelpers::textChunks(" a \n b "), QStringList{"a \n b"});
}

TEST(PdfExportHelpersTest, PicturesAreDrawnAt300PixelsPerInchWithinTheLimits)
{
    const QSizeF large = PdfExportHelpers::pictureDrawSize(QSize(2147, 1610));
    EXPECT_NEAR(large.width(), 515.28, 0.01);
    EXPECT_NEAR(large.height(), 386.4, 0.1);
    EXPECT_EQ(PdfExportHelpers::pictureDrawSize(QSize(800, 600)), QSizeF(192, 144));
    const QSizeF tall = PdfExportHelpers::pictureDrawSize(QSize(1000, 4000));
    EXPECT_NEAR(tall.height(), 420.94488188976374, 1e-9);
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
    EXPECT_EQ(PdfExportHelpers::buildContent(message, {"B1", "B2"}, false),
              "body (edited 2024-03-05 09:09:00)\nOriginal: \"old\"\n\nB1\n\nB2");
    const Message picture{
        .text = QString(QChar(0xFFFC)), .attachmentInfo = "File: a.jpg", .attachmentPath = "/a.jpg"};
    EXPECT_EQ(PdfExportHelpers::buildContent(picture, {"B1"}, true), "B1");
    EXPECT_EQ(PdfExportHelpers::buildContent(picture, {}, false), "[File: a.jpg]");
    EXPECT_EQ(PdfExportHelpers::documentTitle(std::nullopt, "Team"), "Messages with Team");
}

} // namespace
