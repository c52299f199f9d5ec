#pragma once

#include <QImage>
#include <QString>

namespace files {

// Writes a picture as JPEG, PNG or WEBP (by Qt) or HEIC (by libheif's HEVC encoder).
// Answer whether the file was written.
bool writeImage(const QImage &image, const QString &path, const char *format, int quality = 85);
bool writeHeic(const QImage &image, const QString &path, int quality = 70);

} // namespace files
