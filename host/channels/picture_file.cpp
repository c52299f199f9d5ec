#include "picture_file.h"

#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace {

bool isHeif(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()),
                               static_cast<int>(head.size()))
        == heif_filetype_yes_supported;
}

template <typename T, void (*Free)(T *)> struct HeifFree {
    void operator()(T *p) const { Free(p); }
};
using HeifContext = std::unique_ptr<heif_context, HeifFree<heif_context, heif_context_free>>;
using HeifHandle
    = std::unique_ptr<const heif_image_handle,
                      HeifFree<const heif_image_handle, heif_image_handle_release>>;
using HeifImage
    = std::unique_ptr<const heif_image, HeifFree<const heif_image, heif_image_release>>;

std::optional<PictureFile> readHeif(const QString &path)
{
    HeifContext context(heif_context_alloc());
    if (!context
        || heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)
                   .code
            != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    const HeifHandle handle(rawHandle);

    // libheif turns the picture by its stored rotation and mirroring while decoding.
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    const HeifImage image(rawImage);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved,
                                                          &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return std::nullopt;
    PictureFile picture;
    picture.storedSize = QSize(std::max(0, heif_image_handle_get_ispe_width(handle.get())),
                               std::max(0, heif_image_handle_get_ispe_height(handle.get())));
    picture.upright = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    return picture;
}

std::optional<PictureFile> readWithQt(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    PictureFile picture;
    const QSize stored = reader.size(); // before the orientation is applied
    picture.storedSize = stored.isValid() ? stored : QSize(0, 0);
    picture.upright = reader.read();
    if (picture.upright.isNull())
        return std::nullopt;
    // Qt reads "name@2x.png" as a high-density picture; recognition wants plain pixels.
    picture.upright.setDevicePixelRatio(1.0);
    return picture;
}

} // namespace

std::optional<PictureFile> PictureFile::read(const QString &path)
{
    return isHeif(path) ? readHeif(path) : readWithQt(path);
}
