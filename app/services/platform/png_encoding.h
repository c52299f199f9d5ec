#pragma once

#include <QByteArray>
#include <QImage>

// PNG written straight through libpng with one cheap filter and quick deflate: a
// picture of a few hundred pixels takes a fifth of the time of Qt's writer for about
// a third more bytes, and it stays lossless.
namespace PngEncoding {

// The image's bytes as PNG, with alpha when it has an alpha channel; empty on failure.
QByteArray quick(const QImage &image);

} // namespace PngEncoding
