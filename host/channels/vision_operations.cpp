#include "vision_operations.h"

#include "pdf_pages.h"
#include "picture_file.h"

#include <QBuffer>

#include <algorithm>
#include <poppler-qt6.h>

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;

namespace {

EncodableMap resultMap(QSize size, const Recognition &recognition)
{
    EncodableList observations;
    observations.reserve(recognition.lines.size());
    for (const RecognizedLine &line : recognition.lines) {
        observations.emplace_back(EncodableMap{
            {"text", line.text},
            {"confidence", line.confidence},
            {"left", line.box.left()},
            {"top", line.box.top()},
            {"width", line.box.width()},
            {"height", line.box.height()},
        });
    }
    return EncodableMap{
        {"width", std::int64_t(size.width())},
        {"height", std::int64_t(size.height())},
        {"milliseconds", recognition.milliseconds},
        {"observations", std::move(observations)},
    };
}

EncodableValue emptyPage(std::int64_t index)
{
    return EncodableMap{
        {"page", index},
        {"width", std::int64_t(0)},
        {"height", std::int64_t(0)},
        {"milliseconds", 0.0},
        {"observations", EncodableList{}},
    };
}

EncodableValue recognizePage(const Poppler::Document &document, int index, double dpi)
{
    const auto page = document.page(index);
    const auto bitmap = page ? PdfPages::render(*page, dpi) : std::nullopt;
    const auto recognition = bitmap ? TextRecognizer::recognize(
                                 *bitmap, TextRecognizer::Level::Accurate, false)
                                    : std::nullopt;
    if (!recognition)
        return emptyPage(index);
    EncodableMap element = resultMap(bitmap->size(), *recognition);
    element.emplace("page", std::int64_t(index));
    return element;
}

} // namespace

namespace VisionOperations {

EncodableValue recognizeImageFile(const QString &path, TextRecognizer::Level level,
                                  bool languageCorrection)
{
    const auto picture = PictureFile::read(path);
    if (!picture)
        return {};
    const auto recognition = TextRecognizer::recognize(picture->upright, level, languageCorrection);
    if (!recognition)
        return {};
    return resultMap(picture->storedSize, *recognition);
}

EncodableValue readPdfText(const QString &path)
{
    const auto text = PdfPages::readText(path);
    if (!text)
        return {};
    EncodableList pages;
    for (const QString &page : text->pages)
        pages.emplace_back(page);
    return EncodableMap{{"locked", text->locked}, {"pages", std::move(pages)}};
}

EncodableValue pdfThumbnail(const QString &path, int maxSide)
{
    const auto document = PdfPages::open(path);
    if (!document || document->isLocked() || document->numPages() < 1 || maxSide < 1)
        return {};
    const auto page = document->page(0);
    if (!page)
        return {};
    const QSizeF box = page->pageSizeF(); // in points, 72 to the inch
    const double longer = std::max(box.width(), box.height());
    if (!(longer > 0))
        return {};
    const auto image = PdfPages::render(*page, 72.0 * maxSide / longer);
    QByteArray png;
    QBuffer buffer(&png);
    if (!image || !buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "PNG"))
        return {};
    return EncodableMap{{"png", png}};
}

EncodableValue recognizePdfPages(const QString &path, double dpi,
                                 const std::optional<std::vector<std::int64_t>> &pages,
                                 const std::atomic_bool &stop)
{
    const auto document = PdfPages::open(path);
    if (!document)
        return {};
    const int count = document->numPages();
    std::vector<int> wanted;
    if (pages) {
        for (const std::int64_t index : *pages) {
            if (index >= 0 && index < count)
                wanted.push_back(static_cast<int>(index));
        }
    } else {
        for (int index = 0; index < count; ++index)
            wanted.push_back(index);
    }
    EncodableList elements;
    for (const int index : wanted) {
        if (stop)
            return {};
        elements.push_back(recognizePage(*document, index, dpi));
    }
    return EncodableMap{{"pages", std::move(elements)}};
}

} // namespace VisionOperations
