#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace files {

// Writes a picture as JPEG, PNG or WEBP (by Qt) or HEIC (by libheif's HEVC encoder).
// Answer whether the file was written.
bool writeImage(const QImage &image, const QString &path, const char *format, int quality = 85);
// How a HEIC file keeps its picture beyond the pixels.
struct HeicStorage {
    int orientation = 1;               // EXIF numbering: 6 is stored turned a quarter clockwise
    std::optional<int> matrixLabel{}; // colour matrix (H.273) written into the file, if any
};
bool writeHeic(const QImage &image, const QString &path, int quality = 70, const HeicStorage &storage = {});

} // namespace files
