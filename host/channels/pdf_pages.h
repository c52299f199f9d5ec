#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Poppler {
class Document;
class Page;
} // namespace Poppler

struct PdfText {
    bool locked = false;
    QStringList pages; // one text per page; "" for a page without text
};

// PDF reading with Poppler. Every call works on its own document, so calls on
// different threads share nothing.
namespace PdfPages {

// Nothing when the file is not a readable PDF.
std::unique_ptr<Poppler::Document> open(const QString &path);

// The text layer page by page; a locked document gives no pages.
std::optional<PdfText> readText(const QString &path);

// The page drawn at dpi onto opaque white, sized by its box at that
// resolution; nothing when that size is not a sensible positive one or the
// drawing fails.
std::optional<QImage> render(const Poppler::Page &page, double dpi);

} // namespace PdfPages
