#include "pdf_pages.h"

#include <QPainter>

#include <poppler-qt6.h>

#include <cmath>

namespace {

// Guards memory against absurd resolutions: 64 million pixels is a letter page
// at about 850 dpi.
constexpr double kMaxPixels = 64.0 * 1024 * 1024;

// Whole pixels from points at dpi, halves rounded away from zero; nothing when
// the result is not positive or too large.
std::optional<int> pixels(double points, double dpi)
{
    const double value = std::round(points * dpi / 72.0);
    if (!std::isfinite(value) || value < 1 || value > kMaxPixels)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

namespace PdfPages {

std::unique_ptr<Poppler::Document> open(const QString &path)
{
    auto document = Poppler::Document::load(path);
    if (document) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    return document;
}

std::optional<PdfText> readText(const QString &path)
{
    const auto document = open(path);
    if (!document)
        return std::nullopt;
    PdfText result;
    if (document->isLocked()) {
        result.locked = true;
        return result;
    }
    for (int i = 0; i < document->numPages(); ++i) {
        const auto page = document->page(i);
        result.pages.append(page ? page->text(QRectF()) : QString());
    }
    return result;
}

std::optional<QImage> render(const Poppler::Page &page, double dpi)
{
    const QSizeF box = page.pageSizeF();
    const auto width = pixels(box.width(), dpi);
    const auto height = pixels(box.height(), dpi);
    if (!width || !height || double(*width) * *height > kMaxPixels)
        return std::nullopt;
    const QImage drawn = page.renderToImage(dpi, dpi, 0, 0, *width, *height);
    if (drawn.isNull())
        return std::nullopt;
    // Poppler may round the page's size differently by a pixel; the canvas keeps
    // the exact size and makes every pixel opaque.
    QImage canvas(*width, *height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter(&canvas).drawImage(0, 0, drawn);
    return canvas;
}

} // namespace PdfPages
