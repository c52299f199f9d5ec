#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A picture file read for text recognition.
struct PictureFile {
    QSize storedSize; // the pixel size the file records; 0 x 0 when it does not say
    QImage upright;   // the pixels with the stored orientation applied

    // Nothing when the file cannot be read or holds no picture. HEIC and HEIF go
    // through libheif, everything else through Qt's image readers.
    static std::optional<PictureFile> read(const QString &path);
};
