#include "emoji_channel.h"

#include "channel_arguments.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

using embedding::EncodableValue;

namespace {

constexpr double kDefaultSize = 64;
constexpr double kFontScale = 0.86;
constexpr double kVisibleAlpha = 0.02;
// Far above anything a document asks for; keeps a wild size from exhausting memory.
constexpr double kMaxPixels = 16.0 * 1024 * 1024;
// 72 dots per inch, so that one point is one pixel.
constexpr int kDotsPerMeter = 2835;

QFont emojiFont(double pointSize)
{
    static const QString family = QStringLiteral("Noto Color Emoji");
    static const bool installed = QFontDatabase::families().contains(family);
    QFont font = installed ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    return font;
}

// The emoji font draws every sequence in colour, so the presentation selectors
// choose nothing here. Qt 6.4 shapes them apart from their sequence, in another
// font, which breaks keycaps and the ligatures of sequences that contain them.
QString withoutPresentationSelectors(QString text)
{
    return text.remove(QChar(0xFE0F)).remove(QChar(0xFE0E));
}

QImage pointSizedImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

// The smallest rectangle holding every pixel whose alpha is above the visible
// threshold; empty when there is none.
QRect visibleBox(const QImage &image)
{
    const int threshold = static_cast<int>(kVisibleAlpha * 255);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) <= threshold)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

std::optional<QByteArray> EmojiChannel::render(const QString &text, double size)
{
    const double pointSize = size * kFontScale;
    if (text.isEmpty() || !(pointSize > 0))
        return std::nullopt;
    const QString drawn = withoutPresentationSelectors(text);
    const QFont font = emojiFont(pointSize);
    const QImage device = pointSizedImage(1, 1);
    const QFontMetricsF metrics(font, &device);
    const double width = metrics.horizontalAdvance(drawn);
    const double height = metrics.height();
    if (!(width > 0.5 && height > 0.5) || std::ceil(width) * std::ceil(height) > kMaxPixels)
        return std::nullopt;

    QImage image = pointSizedImage(static_cast<int>(std::ceil(width)),
                                   static_cast<int>(std::ceil(height)));
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        painter.setFont(font);
        painter.drawText(QPointF(0, metrics.ascent()), drawn);
    }

    const QRect box = visibleBox(image);
    const QImage picture = box.isEmpty() ? image : image.copy(box);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

void EmojiChannel::handle(const embedding::MethodCall &call,
                          const embedding::MethodResultReply &reply)
{
    const auto text = textArgument(call.arguments, "text");
    if (call.method != QLatin1String("render") || !text) {
        reply.notImplemented();
        return;
    }
    const double size = numberArgument(call.arguments, "size").value_or(kDefaultSize);
    const auto png = render(*text, size);
    reply.success(png ? EncodableValue(*png) : EncodableValue());
}
