#include "services/platform/png_encoding.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

// A picture whose every pixel differs from its neighbours, so a channel or row put in
// the wrong place shows.
QImage gradient(QImage::Format format, QSize size)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 7 % 256, y * 11 % 256, (x + y) * 13 % 256, 255 - (x * y) % 200));
    }
    return image;
}

} // namespace

// The bytes are a PNG that reads back to exactly the pixels written, alpha included
// when there is any, whatever the layout the picture came in.
TEST(PngEncodingTest, PicturesReadBackPixelForPixel)
{
    struct Case {
        const char *name;
        QImage::Format format;
        QSize size;
    };
    const Case cases[] = {{"opaque, rows not a multiple of four bytes", QImage::Format_RGB888, {33, 17}},
                          {"32-bit opaque", QImage::Format_RGB32, {40, 30}},
                          {"with alpha", QImage::Format_ARGB32, {21, 9}},
                          {"premultiplied alpha", QImage::Format_ARGB32_Premultiplied, {8, 8}},
                          {"a single pixel", QImage::Format_RGB888, {1, 1}}};
    for (const Case &sample : cases) {
        SCOPED_TRACE(sample.name);
        const QImage source = gradient(sample.format, sample.size);
        const QByteArray bytes = PngEncoding::quick(source);
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage back = QImage::fromData(bytes, "PNG");
        ASSERT_EQ(back.size(), source.size());
        EXPECT_EQ(back.hasAlphaChannel(), source.hasAlphaChannel());
        const QImage::Format common = source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(back.convertToFormat(common), source.convertToFormat(common));
    }
    EXPECT_TRUE(PngEncoding::quick(QImage()).isEmpty());
}
