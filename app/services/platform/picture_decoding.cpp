#include "services/platform/picture_decoding.h"

#include "services/platform/attachment_file.h"
#include "services/platform/plane_scaling.h"
#include "services/platform/png_encoding.h"

#include <QImageReader>
#include <QPainter>

#include <libheif/heif.h>

#include <memory>

namespace {

bool isHeif(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".heic")) || lower.endsWith(QLatin1String(".heif"));
}

QImage bounded(const QImage &image, int maxSide)
{
    if (image.isNull() || qMax(image.width(), image.height()) <= maxSide)
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

struct HeifDeleter {
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
};

using HeifImage = std::unique_ptr<heif_image, HeifDeleter>;

SamplePlane planeOf(const heif_image *image, heif_channel channel)
{
    SamplePlane plane;
    plane.data = heif_image_get_plane_readonly(image, channel, &plane.stride);
    plane.width = heif_image_get_width(image, channel);
    plane.height = heif_image_get_height(image, channel);
    return plane;
}

// An opaque 8-bit picture taken as libheif's planar RGB (the form it converts to anyway;
// asking for Y'CbCr or interleaved pixels adds a full-size conversion) and, when large,
// reduced while it is interleaved; nothing when the file does not suit, so the caller
// decodes the usual way.
QImage decodedFromPlanes(heif_image_handle *handle, int maxSide)
{
    if (heif_image_handle_has_alpha_channel(handle) || heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return {};
    heif_image *raw = nullptr;
    // Decoding applies the stored rotation and mirroring.
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_444, nullptr).code != heif_error_Ok)
        return {};
    const HeifImage image(raw);
    const SamplePlane red = planeOf(image.get(), heif_channel_R);
    const QSize size(red.width, red.height);
    // Averaging areas suits reductions of at least half; closer sizes are interleaved
    // whole and left to the smooth scaling every other picture gets.
    const QSize target = qMax(size.width(), size.height()) >= 2 * maxSide
                             ? size.scaled(maxSide, maxSide, Qt::KeepAspectRatio)
                             : size;
    return PlaneScaling::toRgb(red, planeOf(image.get(), heif_channel_G), planeOf(image.get(), heif_channel_B),
                               target);
}

QImage decodeHeif(const QString &path, int maxSide, QString *error)
{
    std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    heif_error status = heif_context_read_from_file(context.get(), path.toLocal8Bit().constData(), nullptr);
    heif_image_handle *rawHandle = nullptr;
    if (status.code == heif_error_Ok)
        status = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    if (status.code == heif_error_Ok) {
        QImage decoded = decodedFromPlanes(handle.get(), maxSide);
        if (!decoded.isNull())
            return decoded;
    }
    const bool alpha = status.code == heif_error_Ok && heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    if (status.code == heif_error_Ok)
        status = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                   alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    const HeifImage image(rawImage);
    if (status.code != heif_error_Ok) {
        *error = QString::fromUtf8(status.message);
        return {};
    }
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0) {
        *error = QStringLiteral("no picture data");
        return {};
    }
    // The wrapper does not own the pixels, so copy before the image is released.
    return QImage(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888).copy();
}

// The primary image's size with its rotation applied, from the container alone.
QSize heifSize(const QString &path)
{
    std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_read_from_file(context.get(), path.toLocal8Bit().constData(), nullptr).code !=
            heif_error_Ok ||
        heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

QImage decodeWithQt(const QString &path, int maxSide, QString *error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Readers that can decode at a smaller size (JPEG) save most of the work here.
    if (stored.isValid() && qMax(stored.width(), stored.height()) > maxSide)
        reader.setScaledSize(stored.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

// The size in the file's header, upright; invalid when it cannot be read.
QSize storedSize(const QString &path)
{
    QSize size = isHeif(path) ? heifSize(path) : QSize();
    if (size.isValid())
        return size;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    size = reader.size();
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

bool decodable(QSize size)
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    return limit <= 0 || qint64(size.width()) * size.height() * 4 <= limit;
}

} // namespace

QImage PictureDecoding::decode(const QString &path, int maxSide, QString *error)
{
    if (!AttachmentFile::isReadable(path)) {
        if (error)
            *error = QStringLiteral("not a picture file that may be read");
        return {};
    }
    if (tooLarge(path)) {
        if (error)
            *error = QStringLiteral("the picture is too large to decode");
        return {};
    }
    QString reason;
    QImage image = isHeif(path) ? decodeHeif(path, maxSide, &reason) : QImage();
    if (image.isNull()) {
        // Some pictures named .heic are JPEG inside.
        QString qtReason;
        image = decodeWithQt(path, maxSide, &qtReason);
        if (reason.isEmpty())
            reason = qtReason;
    }
    if (image.isNull() && error)
        *error = reason;
    return bounded(image, maxSide);
}

QSize PictureDecoding::probe(const QString &path, int maxSide)
{
    if (!AttachmentFile::isReadable(path))
        return {};
    const QSize size = storedSize(path);
    if (!size.isValid() || size.isEmpty() || !decodable(size))
        return {};
    return qMax(size.width(), size.height()) > maxSide ? size.scaled(maxSide, maxSide, Qt::KeepAspectRatio)
                                                       : size;
}

bool PictureDecoding::tooLarge(const QString &path)
{
    if (!AttachmentFile::isReadable(path))
        return false;
    const QSize size = storedSize(path);
    return size.isValid() && !decodable(size);
}

QImage PictureDecoding::flattened(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

QByteArray PictureDecoding::toPng(const QImage &image)
{
    return PngEncoding::quick(image);
}
