#include "services/platform/png_encoding.h"

#include <png.h>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(size));
}

void noFlush(png_structp) {}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng leaves by longjmp on an error: nothing in this frame has a destructor.
bool writeRows(png_structp png, png_infop info, const QImage &image, bool alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Trying every filter on every row and deflating hard is what makes PNG slow.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

QByteArray PngEncoding::quick(const QImage &source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888); // no copy when it is
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    QByteArray bytes;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &bytes, appendBytes, noFlush);
        written = writeRows(png, info, image, alpha);
    }
    png_destroy_write_struct(&png, &info);
    return written ? bytes : QByteArray();
}
