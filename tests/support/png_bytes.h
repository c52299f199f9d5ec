#pragma once

// A plain picture of one colour as the bytes of a PNG file, for fixtures' attachments.

#include <QBuffer>
#include <QColor>
#include <QImage>

inline QByteArray pngBytes(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
