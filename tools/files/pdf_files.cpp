#include "files/pdf_files.h"

#include "files/text_picture.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

namespace files {

namespace {

constexpr int kResolution = 150; // dots per inch, as the scanned pictures

void drawTextPage(QPainter &painter, const QStringList &lines)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int lineHeight = painter.fontMetrics().height() + 20;
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(150, 180 + lineHeight * (i + 1)), lines.at(i));
}

// The writer stamps the current time into the document; a fixed time of the same
// length keeps every offset valid and makes equal input give equal files.
bool fixCreationDate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QByteArray key("/CreationDate (D:");
    const qsizetype at = bytes.indexOf(key);
    if (at < 0)
        return true;
    bytes.replace(at + key.size(), 14, "20240101000000");
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace

bool writePdf(const QString &path, const QList<PdfPage> &pages, const QString &title)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(kResolution);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Larkvault sample data"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const PdfPage &page = pages.at(i);
        if (page.scanned) {
            const QImage scan = renderScannedPage(page.lines, quint64(qHash(title)) + quint64(i));
            painter.drawImage(QRect(QPoint(0, 0), scan.size()), scan);
        } else {
            drawTextPage(painter, page.lines);
        }
    }
    return painter.end() && fixCreationDate(path);
}

QString lockPdf(const QString &source, const QString &target, const QString &userPassword)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {QStringLiteral("--encrypt"), userPassword, userPassword + QStringLiteral("-owner"),
                QStringLiteral("256"), QStringLiteral("--"), source, target});
    if (!qpdf.waitForStarted(-1))
        return QStringLiteral("cannot start qpdf (from the qpdf package): ") + qpdf.errorString();
    if (!qpdf.waitForFinished(60000))
        return QStringLiteral("qpdf did not finish: ") + qpdf.errorString();
    if (qpdf.exitStatus() != QProcess::NormalExit || qpdf.exitCode() != 0)
        return QStringLiteral("qpdf failed: ") + QString::fromLocal8Bit(qpdf.readAllStandardError());
    return {};
}

} // namespace files
