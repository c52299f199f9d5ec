#pragma once

// A picture of random pixels: it hardly compresses, so a document that embeds it
// writes it in large pieces, the kind a full disk can cut short in the middle.

#include <QBuffer>
#include <QImage>

#include <cstdint>

inline QImage noisyPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = 0xFF000000u | (state & 0xFFFFFFu);
        }
    }
    return image;
}

inline QByteArray noisyJpeg(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    noisyPicture(width, height).save(&buffer, "JPEG", 90);
    return bytes;
}
