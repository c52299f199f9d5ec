#include "services/platform/picture_decoding.h"
#include "services/platform/plane_scaling.h"

#include "files/image_files.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A photo-like picture: gradients, saturated blocks and fine stripes, where a wrong
// matrix, range or chroma placement shows.
QImage testPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 255 / size.width(), y * 255 / size.height(), (x + y) % 256));
    QPainter painter(&image);
    const QColor blocks[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::white, Qt::black};
    for (int i = 0; i < 6; ++i)
        painter.fillRect(40 + i * 150, 60, 120, 120, blocks[i]);
    for (int x = 0; x < size.width(); x += 2)
        painter.fillRect(x, size.height() - 100, 1, 80, Qt::darkMagenta);
    return image;
}

// libheif of this generation converts with BT.601 full range whatever the matrix label
// says, so only unlabelled pictures and the label that sends a picture down the decoder's
// own path can be made here; the other matrices are checked on planes below.

// libheif's own full-size conversion, reduced with Qt: what the reduced path must match.
QImage referenceDecode(const QString &path, int maxSide)
{
    heif_context *context = heif_context_alloc();
    heif_context_read_from_file(context, path.toLocal8Bit().constData(), nullptr);
    heif_image_handle *handle = nullptr;
    heif_context_get_primary_image_handle(context, &handle);
    heif_image *image = nullptr;
    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const QImage full = QImage(pixels, heif_image_get_width(image, heif_channel_interleaved),
                               heif_image_get_height(image, heif_channel_interleaved), stride,
                               QImage::Format_RGB888)
                            .copy();
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return full.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

struct HeicCase {
    const char *name;
    QSize size;
    files::HeicStorage storage{};
};

} // namespace

// Large photos are reduced before their colours are converted; small ones take libheif's
// conversion. Either way the result must be the picture libheif itself would give.
TEST(PictureDecodingTest, HeicPicturesMatchTheDecodersOwnConversion)
{
    const HeicCase cases[] = {
        {"landscape photo", {1000, 750}},
        {"portrait photo", {600, 1000}},
        {"stored turned a quarter", {1000, 750}, {.orientation = 6}},
        {"labelled as stored in RGB", {1000, 750}, {.matrixLabel = 0}},
        {"smaller than twice the size", {700, 525}},
    };
    QTemporaryDir folder;
    for (const HeicCase &sample : cases) {
        SCOPED_TRACE(sample.name);
        const QString path = folder.filePath(QStringLiteral("IMG_1.HEIC"));
        ASSERT_TRUE(files::writeHeic(testPicture(sample.size), path, 90, sample.storage));

        QString error;
        const QImage decoded = PictureDecoding::decode(path, 400, &error).convertToFormat(QImage::Format_RGB32);
        const QImage expected = referenceDecode(path, 400);
        ASSERT_FALSE(decoded.isNull()) << error.toStdString();
        ASSERT_EQ(decoded.size(), expected.size());
        if (sample.storage.orientation == 6) {
            EXPECT_GT(decoded.height(), decoded.width());
        }
        double total = 0;
        int worst = 0;
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) {
                const QRgb a = decoded.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    total += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        EXPECT_LT(total / (3.0 * decoded.width() * decoded.height()), 1.0);
        EXPECT_LE(worst, 12);
    }
}

struct PlaneCase {
    const char *name;
    QSize from;
    QSize to;
};

// Reducing keeps each channel in its place and each area's mean: uniform planes stay
// their colour, and one-pixel stripes become their average, at whole and uneven ratios.
TEST(PlaneScalingTest, EachTargetPixelIsTheMeanOfItsArea)
{
    const PlaneCase cases[] = {{"halved", {8, 6}, {4, 3}},
                               {"uneven ratio", {10, 7}, {4, 3}},
                               {"same size", {5, 4}, {5, 4}},
                               {"to a single pixel", {9, 9}, {1, 1}}};
    for (const PlaneCase &sample : cases) {
        SCOPED_TRACE(sample.name);
        const int width = sample.from.width();
        const auto plane = [&](const std::vector<uint8_t> &samples) {
            return SamplePlane{samples.data(), width, sample.from.height(), width};
        };
        const size_t count = size_t(width * sample.from.height());
        const std::vector<uint8_t> red(count, 200), blue(count, 30);
        std::vector<uint8_t> stripes(count);
        for (size_t i = 0; i < count; ++i)
            stripes[i] = (i / size_t(width)) % 2 ? 255 : 0; // alternate rows black and white

        const QImage image = PlaneScaling::toRgb(plane(red), plane(stripes), plane(blue), sample.to);
        ASSERT_EQ(image.size(), sample.to);
        ASSERT_FALSE(image.hasAlphaChannel());
        for (const QPoint point : {QPoint(0, 0), QPoint(sample.to.width() - 1, sample.to.height() - 1)}) {
            const QColor colour = image.pixelColor(point);
            EXPECT_EQ(colour.red(), 200);
            EXPECT_EQ(colour.blue(), 30);
            if (sample.from == sample.to)
                EXPECT_EQ(colour.green(), point.y() % 2 ? 255 : 0);
            else if (sample.from.height() % sample.to.height() == 0 && sample.from.height() / sample.to.height() % 2 == 0)
                EXPECT_NEAR(colour.green(), 128, 1);
            else
                EXPECT_GT(colour.green(), 60) << "stripes are averaged, not sampled";
        }
    }
}
