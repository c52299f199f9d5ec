/*
 * Builds the sample conversation that export tests compare their documents with, as plain
 * functions without shared state. request() is the usual entry: it joins messages() and
 * attachments(), which belong together through message row ids, and hands both the same picture
 * path from writePicture(). Times are made in local time and useUsEnglish() fixes the language, so
 * expected documents can be written as literals; that call has to come before anything is
 * formatted. Changing a text, time or state here changes documents that tests compare word for
 * word.
 */
#pragma once

// A small one-to-one conversation covering what exports must write: edits and edit
// histories, an unsent message, shared links with and without an address,
// attachments with read texts, U+FFFC, tab/CR/LF/backslash, markup, emoji, a
// picture and a date filter.
#include "services/export/export_request.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace export_fixture {

// Year and month are fixed, so a call names just the day and the clock time: at(5, 9, 16, 30) is
// day 5 at 09:16:30. Local time makes the printed hour equal the one written here, whatever zone
// the machine is in.
inline QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second), Qt::LocalTime);
}

// Takes the versions oldest first, the last being the text the message has now. The strings are
// read as UTF-8.
inline QList<EditHistoryEntry> history(std::initializer_list<const char *> texts)
{
    QList<EditHistoryEntry> entries;
    for (const char *text : texts)
        entries.append({QString::fromUtf8(text)});
    return entries;
}

// The picture of message 9, written into the folder.
inline QString writePicture(const QTemporaryDir &folder)
{
    // A few pixels of one colour are enough for a real, decodable file. PNG is lossless, so the
    // colour can be found again exactly.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 220));
    const QString path = folder.filePath(QStringLiteral("IMG_2.png"));
    image.save(path, "PNG");
    // The path is valid as long as the caller's QTemporaryDir, which removes its files when it is
    // destroyed.
    return path;
}

// A message of three pictures sent together (red, green, blue) and a file that is not
// one; the pictures are written into the folder.
inline Message severalPictures(const QTemporaryDir &folder)
{
    // The text is three object replacement characters (U+FFFC, the bytes EF BF BC), one for each
    // picture. Row id 30 stays clear of the ids 1 to 10 used by messages(), so this message can be
    // added to that list.
    Message message{.rowid = 30,
                    .text = QString::fromUtf8("\xEF\xBF\xBC\xEF\xBF\xBC\xEF\xBF\xBC"),
                    .date = at(6, 9, 0),
                    .attachmentInfo = "Image: red.png, Image: green.png, Image: blue.png"};
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        // QColor::name() gives lowercase "#rrggbb", so red is "#ff0000". Whatever is neither red
        // nor green is called blue.png; a fourth colour needs its own branch, or it would
        // overwrite the blue picture.
        const QString name = colour.name() == "#ff0000"   ? "red.png"
                             : colour.name() == "#00ff00" ? "green.png"
                                                          : "blue.png";
        image.save(folder.filePath(name), "PNG");
        message.attachments.append({.name = name, .mimeType = "image/png", .path = folder.filePath(name)});
    }
    // Repeats the path of the first picture in the single-path field. It has to come after the
    // loop, since first() needs a list that is not empty.
    message.attachmentPath = message.attachments.first().path;
    return message;
}

inline QList<Message> messages(const QString &picturePath)
{
    // Row ids 5, 7 and 9 are the ones attachments() refers to. Messages 5 and 6 both carry a link
    // payload, but only 5 has an address. Message 4 keeps the text "secret" although it was
    // withdrawn, so an export that leaks it differs from the expected document. Message 10 has
    // neither text nor attachment. The times rise from message to message, and the designated
    // fields must keep the order in which Message declares them.
    return {
        {.rowid = 1, .text = QString::fromUtf8("Hi there \xF0\x9F\x91\x8B"), .date = at(5, 9, 15)},
        {.rowid = 2,
         .text = "Edited text",
         .isFromMe = true,
         .date = at(5, 9, 16, 30),
         .dateEdited = at(5, 9, 20),
         .editHistory = history({"First try", "Edited text"})},
        {.rowid = 3,
         .text = "Third version",
         .date = at(5, 10, 0),
         .dateEdited = at(5, 10, 30),
         .editHistory = history({"One", "Two", "Third version"})},
        {.rowid = 4,
         .text = "secret",
         .isFromMe = true,
         .date = at(5, 11, 0),
         .dateEdited = at(5, 11, 0, 30),
         .dateRetracted = at(5, 11, 1)},
        {.rowid = 5,
         .text = QString::fromUtf8("Look at this \xEF\xBF\xBC"),
         .date = at(5, 12, 0),
         .attachmentInfo = "File: ABC.pluginPayloadAttachment",
         .attachmentPath = "/att/ABC.pluginPayloadAttachment",
         .sharedLinkUrl = "https://example.com/a?b=1&c=2"},
        {.rowid = 6,
         .text = QString::fromUtf8("\xEF\xBF\xBC"),
         .isFromMe = true,
         .date = at(6, 8, 0),
         .attachmentInfo = "XYZ.pluginPayloadAttachment",
         .attachmentPath = "/att/XYZ.pluginPayloadAttachment"},
        {.rowid = 7,
         .text = "Here is the scan",
         .date = at(6, 8, 5),
         .attachmentInfo = "File: scan.pdf",
         .attachmentPath = "/att/scan.pdf"},
        {.rowid = 8,
         .text = "Tab\there\r\nCR LF and back\\slash, \"quoted\" <b>bold</b>",
         .isFromMe = true,
         .date = at(6, 8, 10)},
        {.rowid = 9,
         .text = QString::fromUtf8("\xEF\xBF\xBC"),
         .date = at(6, 8, 12),
         .attachmentInfo = "File: IMG_2.png",
         .attachmentPath = picturePath},
        {.rowid = 10, .date = at(6, 8, 20)},
    };
}

// The first value of each row is the message it belongs to. Message 7 has three rows although its
// own fields name just scan.pdf, so the photograph and the .docx reach an export through the row
// id alone. Message 6 has no row, which is why the exports count five attachments and not six.
inline QList<ExportedAttachment> attachments(const QString &picturePath)
{
    // Text and source are set for the two indexed rows and absent for the other three. The scan's
    // text ends in a line break on purpose: the expected documents show no empty line for it.
    return {
        {7, "/att/scan.pdf", IndexState::indexed, "Line one\nLine two\nLine three\n",
         AttachmentTextSource::pdfOcr},
        {7, "/att/IMG_1.jpeg", IndexState::indexed, "Photo words", AttachmentTextSource::imageOcr},
        {7, "/att/gone.docx", IndexState::missing, std::nullopt, std::nullopt},
        {5, "/att/ABC.pluginPayloadAttachment", IndexState::unsupported, std::nullopt, std::nullopt},
        {9, picturePath, IndexState::pending, std::nullopt, std::nullopt},
    };
}

inline ExportRequest request(const QString &picturePath)
{
    // The dates are midnights that stand for whole days: dateTo is day 6 at 00:00, yet the
    // messages from 08:00 that day belong to the conversation and are exported.
    return {
        .texts = ExportAttachmentTexts::of(attachments(picturePath)),
        .handleId = "+15551234567",
        .displayName = "Ana Lima",
        .dateTo = at(6, 0, 0),
        .dateFrom = at(5, 0, 0),
        .messages = messages(picturePath),
        .participants = {"Ana Lima (+15551234567)"},
    };
}

// pdftotext's reading of a PDF, with runs of spaces made one; "" when it cannot read it.
inline QString pdfText(const QString &pdf)
{
    QProcess process;
    // The final "-" makes pdftotext write to standard output, so no output file is needed.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // The wait also ends with false when the program could not be started, so a machine without
    // pdftotext gets the empty string too. The limit is 30 seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // Merges spaces alone. Line breaks and page breaks stay, so a phrase that wraps in the PDF is
    // still split in the result.
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
}

// Month and weekday names in the documents are US English.
inline void useUsEnglish()
{
    // Sets the default for the whole process and does not restore it. It affects QLocale objects
    // created without a locale from here on, not existing ones.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace export_fixture
