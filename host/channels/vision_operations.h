#pragma once

#include "encodable_value.h"
#include "text_recognizer.h"

#include <QString>

#include <atomic>
#include <optional>
#include <vector>

// The work behind "com.larkvault.app/vision", as channel values. Each reads its
// file afresh and may run on any thread; null means the operation failed.
namespace VisionOperations {

embedding::EncodableValue recognizeImageFile(const QString &path, TextRecognizer::Level level,
                                             bool languageCorrection);

embedding::EncodableValue readPdfText(const QString &path);

// The first page drawn to fit maxSide pixels on its longer side, as PNG bytes under
// "png"; null for a file that is not a readable, unlocked PDF.
embedding::EncodableValue pdfThumbnail(const QString &path, int maxSide);

// pages: indexes in the order wanted (out-of-range ones are left out); nothing
// means every page. Once stop is set no further page is started and the answer
// is null.
embedding::EncodableValue recognizePdfPages(const QString &path, double dpi,
                                            const std::optional<std::vector<std::int64_t>> &pages,
                                            const std::atomic_bool &stop);

} // namespace VisionOperations
