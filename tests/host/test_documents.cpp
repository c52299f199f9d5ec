#include "test_documents.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

QImage textImage(const QStringList &lines, QSize size, int pixelSize, QColor background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(pixelSize, pixelSize * 2 * (i + 1)), lines[i]);
    return image;
}

namespace {

void appendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// An APP1 segment with a TIFF header and one IFD entry: Orientation (0x0112), SHORT.
QByteArray exifOrientationSegment(int orientation)
{
    QByteArray tiff("II*\0", 4);
    appendLittleEndian(tiff, 8, 4);      // offset of the first IFD
    appendLittleEndian(tiff, 1, 2);      // one entry
    appendLittleEndian(tiff, 0x0112, 2); // Orientation
    appendLittleEndian(tiff, 3, 2);      // SHORT
    appendLittleEndian(tiff, 1, 4);      // one value
    appendLittleEndian(tiff, quint32(orientation), 4);
    appendLittleEndian(tiff, 0, 4);      // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
}

} // namespace

bool writeJpegWithOrientation(const QImage &stored, const QString &path, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!stored.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 95))
        return false;
    jpeg.insert(2, exifOrientationSegment(orientation)); // right after the start marker
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

bool writePdf(const QString &path, const QStringList &pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(20);
    painter.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        if (pages[i].startsWith(QLatin1String("image:"))) {
            const QImage picture = textImage({pages[i].mid(6)}, QSize(2000, 300), 80);
            painter.drawImage(QRectF(150, 300, 2000, 300), picture);
        } else {
            painter.drawText(QPointF(150, 400), pages[i]);
        }
    }
    return painter.end();
}

bool lockPdf(const QString &in, const QString &out)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                QStringLiteral("256"), QStringLiteral("--"), in, out});
    return qpdf.waitForFinished(30000) && qpdf.exitStatus() == QProcess::NormalExit
        && qpdf.exitCode() == 0;
}

QString recognisedText(const embedding::EncodableValue &result)
{
    QStringList lines;
    const auto *observations = result.find("observations");
    if (observations && observations->toList()) {
        for (const auto &observation : *observations->toList()) {
            if (const auto *text = observation.find("text"))
                lines.append(text->toText().value_or(QString()));
        }
    }
    return lines.join(QLatin1Char(' ')).toLower();
}

QStringList missingWords(const QString &text, const QString &sentence)
{
    QStringList missing;
    const auto words = sentence.toLower().split(QRegularExpression(QStringLiteral("\\W+")),
                                                Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!text.toLower().contains(word))
            missing.append(word);
    }
    return missing;
}
