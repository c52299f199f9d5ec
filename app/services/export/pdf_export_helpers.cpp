/*
 * Builds the strings and sizes the PDF export lays out: title, metadata box, message headings and
 * contents, page-sized text chunks, picture sizes and JPEG data. A message's parts are first
 * joined into one content string, which textChunks then cuts, using fitLine for overlong lines and
 * a weight per piece as an estimate of its height. Nothing is shared between calls except the
 * device name, worked out once per process.
 */
#include "services/export/pdf_export_helpers.h"

#include "models/exhibit_identity.h"
#include "models/locale_dates.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_extras.h"
#include "services/export/export_formatting.h"
#include "services/platform/picture_decoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace {

// 55 units of 90 characters, so the longest piece fitLine returns weighs exactly one chunk's limit
// of units.
constexpr qsizetype kMaxLine = 4950;
constexpr qsizetype kUnitCharacters = 90;
constexpr int kMaxChunkUnits = 55;
constexpr qsizetype kMaxChunkCharacters = 2000;

int weightOf(const QString &piece)
{
    // Rounds up: 90 characters weigh 1, 91 weigh 2. An empty line still takes up a line, hence the
    // minimum of 1.
    return std::max(1, int((piece.size() + kUnitCharacters - 1) / kUnitCharacters));
}

} // namespace

QString PdfExportHelpers::documentTitle(const std::optional<QString> &handleId, const QString &name)
{
    return QStringLiteral("Messages with ") + ExhibitIdentity::format(name, handleId);
}

QString PdfExportHelpers::formatMessageLine(const std::optional<QString> &handleId, const QString &name,
                                            int index, const Message &message)
{
    // index counts from zero, so the first message is "#1".
    const QString line = QLatin1Char('#') + QString::number(index + 1) + QStringLiteral("  |  ") +
                         ExportFormatting::exhibitTimestamp(message.date);
    if (message.kind == MessageKind::GroupEvent)
        return line;
    return line + QStringLiteral("  |  ") + ExportFormatting::senderLabel(message, handleId, name);
}

QString PdfExportHelpers::buildContent(const Message &message, const QStringList &attachmentBlocks,
                                       bool hasPicture, const QString &conversationService)
{
    QString content =
        ExportFormatting::contentFor(message, hasPicture) + ExportFormatting::editedSuffix(message);
    // The quoted original goes above the answer; the line feed is left out when there is no answer
    // text to separate.
    if (const auto reply = ExportExtras::replyLine(message))
        content = *reply + (content.isEmpty() ? QString() : QLatin1Char('\n') + content);
    if (const auto note = ExportFormatting::editHistoryNote(message))
        content += QLatin1Char('\n') + *note;
    for (const QString &note : ExportExtras::notesUnder(message, conversationService))
        content += QLatin1Char('\n') + note;
    // A blank line sets each block apart from what precedes it, except when the block opens the
    // content.
    for (const QString &block : attachmentBlocks)
        content += content.isEmpty() ? block : QStringLiteral("\n\n") + block;
    return content;
}

QString PdfExportHelpers::buildMetadataFor(const ExportRequest &request)
{
    const QList<Message> &messages = request.messages;
    const QString &name = request.displayName;
    const QString conversation =
        QStringLiteral("Conversation: ") + ExhibitIdentity::format(name, std::nullopt);
    // Must come before the date range, which dereferences iterators that an empty list doesn't
    // have.
    if (messages.isEmpty())
        return conversation + QStringLiteral("\nNo messages");

    // Searches the whole list rather than taking its ends, so the range holds whichever way the
    // messages are sorted.
    const auto [oldest, newest] = std::minmax_element(
        messages.begin(), messages.end(), [](const Message &a, const Message &b) { return a.date < b.date; });

    QStringList lines{
        conversation,
        QStringLiteral("Export Date: ") +
            LocaleDates::format(request.exportedAt, QStringLiteral("MMM d, yyyy 'at' HH:mm")),
        QStringLiteral("Device: ") + deviceName(),
        ExportFormatting::timeZoneNote(),
        QStringLiteral("Total Messages: ") + QString::number(messages.size()),
        QStringLiteral("Date Range: ") + ExportFormatting::filterDate(oldest->date) +
            QStringLiteral(" \u2013 ") + ExportFormatting::filterDate(newest->date),
    };
    if (const auto filter = ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo))
        lines.append(*filter);
    if (!request.participants.isEmpty())
        lines.append(QStringLiteral("Participants: ") + request.participants.join(QStringLiteral(", ")));
    if (ExportFormatting::anyRenderableImage(messages))
        lines.append(
            QStringLiteral("Images: reduced to at most ") + QString::number(kAttachmentResamplePixels) +
            QStringLiteral(" px on the longest side for this document. Originals are unchanged and can "
                           "be saved from the app."));
    if (const auto summary = request.texts.summaryNote())
        lines.append(*summary);
    if (const auto reactions = ExportExtras::reactionsStatement(messages))
        lines.append(*reactions);
    if (request.texts.anyTextIn(request.messageRowIds(), true))
        lines.append(ExportAttachmentTexts::readFromAttachmentNote());
    lines.append(ExportFormatting::contentHashNote(ExportContentDigest::of(request)));
    return lines.join(QLatin1Char('\n'));
}

QString PdfExportHelpers::deviceName()
{
    // Initialised once, on the first call from whichever thread; a host name changed later shows
    // after a restart.
    static const QString name = [] {
        QString system;
        for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly)) {
                system = prettyNameFromOsRelease(file.readAll());
                // The first file that opens decides, even without a PRETTY_NAME; Qt's own product
                // name then fills in.
                break;
            }
        }
        if (system.isEmpty())
            system = QSysInfo::prettyProductName();
        return QSysInfo::machineHostName() + QStringLiteral(", ") + system;
    }();
    return name;
}

QString PdfExportHelpers::prettyNameFromOsRelease(const QByteArray &osRelease)
{
    for (const QByteArray &line : osRelease.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("PRETTY_NAME="))
            continue;
        // 12 is the length of "PRETTY_NAME=".
        QByteArray value = trimmed.mid(12);
        // Strips one matching pair of quotes; the size check keeps a lone quote from counting as
        // both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        QByteArray unescaped;
        // Drops each escaping backslash and keeps the byte after it: \" becomes ". A backslash at
        // the very end stays. Going by bytes is fine in UTF-8, where a backslash is never part of
        // a longer character.
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value.at(i);
        }
        return QString::fromUtf8(unescaped);
    }
    return {};
}

QStringList PdfExportHelpers::textChunks(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The pair comes first in the pattern, so a CR LF counts as one break and adds no empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList chunks;
    QString chunk;
    int weight = 0;
    // Ends the current chunk. One holding just white space is dropped, so a text of blank lines
    // gives an empty list.
    const auto close = [&] {
        if (const QString trimmed = chunk.trimmed(); !trimmed.isEmpty())
            chunks.append(trimmed);
        chunk.clear();
        weight = 0;
    };
    for (const QString &line : text.split(lineBreak)) {
        for (const QString &piece : fitLine(line)) {
            const int pieceWeight = weightOf(piece);
            // Closes before the piece that would overflow. Of 50-character lines, 39 fit: they
            // take 1988 characters with their line feeds, and the next would pass 2000. The weight
            // test keeps an empty chunk from being closed.
            if (weight > 0 &&
                (weight + pieceWeight > kMaxChunkUnits || chunk.size() + piece.size() > kMaxChunkCharacters))
                close();
            if (!chunk.isEmpty())
                chunk += QLatin1Char('\n');
            chunk += piece;
            weight += pieceWeight;
        }
    }
    close();
    return chunks;
}

QStringList PdfExportHelpers::fitLine(const QString &line)
{
    if (line.size() <= kMaxLine)
        return {line};
    QStringList pieces;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = std::min(start + kMaxLine, line.size());
        if (end < line.size()) {
            // Searches back from end inclusive, so a space right after 4950 characters still
            // allows a full piece.
            const qsizetype space = line.lastIndexOf(QLatin1Char(' '), end);
            // The next piece starts with the space it was cut at. Requiring a later one ensures
            // that every piece has characters and the loop moves on.
            if (space > start)
                end = space;
            else if (line.at(end).isLowSurrogate())
                --end; // never split a character in two
        }
        pieces.append(line.mid(start, end - start));
        start = end;
    }
    return pieces;
}

QSizeF PdfExportHelpers::pictureDrawSize(const QSize &pixels)
{
    const double width = std::max(1, pixels.width());
    const double height = std::max(1, pixels.height());
    // The smallest factor wins, so both limits hold and proportions stay. 1000 x 500 pixels take
    // 0.24 and become 240 x 120 points; 3000 x 4000 are held by the height, at about 316 x 421.
    const double scale = std::min({kMaxPictureWidth / width, kMaxPictureHeight / height, kPointsPerPixel});
    return {width * scale, height * scale};
}

QByteArray PdfExportHelpers::documentJpeg(const QImage &picture)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kPictureJpegQuality);
    // JPEG has no transparency, so the picture is flattened first.
    if (!writer.write(PictureDecoding::flattened(picture)))
        return {};
    return jpeg;
}
