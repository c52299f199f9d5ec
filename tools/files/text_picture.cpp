#include "files/text_picture.h"

#include "chatdb/random_sequence.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace files {

namespace {

QFont textFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void drawLines(QPainter &painter, const QStringList &lines, QPointF origin, int lineHeight)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(origin + QPointF(0, lineHeight * (i + 1)), lines.at(i));
}

void speckle(QImage &image, chatdb::RandomSequence &random, int count)
{
    for (int i = 0; i < count; ++i) {
        const int x = int(random.unit() * image.width());
        const int y = int(random.unit() * image.height());
        const int grey = 150 + int(random.unit() * 80);
        image.setPixel(x, y, qRgb(grey, grey, grey));
    }
}

} // namespace

QImage renderPhoto(const QStringList &lines, quint64 variant)
{
    chatdb::RandomSequence random(variant);
    QImage image(1280, 960, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient scene(0, 0, 0, image.height());
    const QColor top = QColor::fromHsv(int(random.unit() * 359), 90, 200);
    scene.setColorAt(0, top);
    scene.setColorAt(1, top.darker(170));
    painter.fillRect(image.rect(), scene);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.unit() * 359), 60, 160, 120));
        painter.setPen(Qt::NoPen);
        const double r = 60 + random.unit() * 140;
        painter.drawEllipse(QPointF(random.unit() * 1280, random.unit() * 960), r, r);
    }
    if (lines.isEmpty())
        return image;

    const QFont font = textFont(46, true);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.height() + 14;
    const QSizeF card(width + 120, lineHeight * lines.size() + 100);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(-2.0 + random.unit() * 4.0);
    painter.setBrush(QColor(248, 246, 238));
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.drawRect(QRectF(QPointF(-card.width() / 2, -card.height() / 2), card));
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 35));
    drawLines(painter, lines, QPointF(-card.width() / 2 + 60, -card.height() / 2 + 40), lineHeight);
    return image;
}

QImage renderScreenshot(const QStringList &lines, quint64 variant)
{
    chatdb::RandomSequence random(variant);
    QImage image(1440, 900, QImage::Format_RGB32);
    image.fill(QColor(236, 238, 242));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, 1440, 56), QColor::fromHsv(int(random.unit() * 359), 70, 120));
    painter.setPen(Qt::white);
    painter.setFont(textFont(26, true));
    painter.drawText(QRect(24, 0, 1200, 56), Qt::AlignVCenter, QStringLiteral("Notes"));
    painter.fillRect(QRect(80, 110, 1280, 740), Qt::white);
    painter.setPen(QColor(20, 20, 20));
    const QFont font = textFont(38);
    painter.setFont(font);
    drawLines(painter, lines, QPointF(130, 140), QFontMetrics(font).height() + 18);
    return image;
}

QImage renderScannedPage(const QStringList &lines, quint64 variant)
{
    chatdb::RandomSequence random(variant);
    QImage image(1240, 1754, QImage::Format_RGB32);
    image.fill(QColor(244, 243, 238));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(620, 877);
        painter.rotate(-0.6 + random.unit() * 1.2);
        painter.translate(-620, -877);
        painter.setPen(QColor(30, 30, 30));
        const QFont font = textFont(34);
        painter.setFont(font);
        drawLines(painter, lines, QPointF(150, 180), QFontMetrics(font).height() + 20);
    }
    speckle(image, random, 2500);
    return image;
}

QImage renderVideoFrame(const QString &caption, int frame, int frameCount)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 110));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 200, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(40 + 240.0 * frame / qMax(1, frameCount - 1), 150), 22, 22);
    painter.setPen(Qt::white);
    painter.setFont(textFont(22, true));
    painter.drawText(QRect(0, 20, 320, 40), Qt::AlignCenter, caption);
    return image;
}

} // namespace files
