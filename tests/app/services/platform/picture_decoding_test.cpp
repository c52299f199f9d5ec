#include "services/platform/picture_decoding.h"
#include "services/platform/ycbcr_scaling.h"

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

namespace {

struct Matrix {
    const char *name;
    int coefficients;
    bool fullRange;
    double kr; // the standard's weights, written out here rather than taken from the code
    double kb;
};

// The forward conversion of the standard, sample by sample, to feed the planes.
std::array<uint8_t, 3> encoded(QColor colour, const Matrix &matrix)
{
    const double kg = 1.0 - matrix.kr - matrix.kb;
    const double y = matrix.kr * colour.red() + kg * colour.green() + matrix.kb * colour.blue();
    const double cb = (colour.blue() - y) / (2 * (1 - matrix.kb));
    const double cr = (colour.red() - y) / (2 * (1 - matrix.kr));
    const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    if (matrix.fullRange)
        return {byte(y), byte(128 + cb), byte(128 + cr)};
    return {byte(16 + y * 219 / 255), byte(128 + cb * 224 / 255), byte(128 + cr * 224 / 255)};
}

} // namespace

// Each photo matrix and both ranges give back the colours that were stored, from planes
// with 4:2:0 chroma reduced to a smaller picture.
TEST(YCbCrScalingTest, StoredColoursComeBackForEachMatrixAndRange)
{
    const Matrix matrices[] = {{"BT.601", 6, true, 0.299, 0.114},
                               {"BT.709", 1, true, 0.2126, 0.0722},
                               {"BT.601 limited", 6, false, 0.299, 0.114},
                               {"BT.2020", 9, true, 0.2627, 0.0593},
                               {"unspecified", 2, true, 0.299, 0.114}};
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black, QColor(128, 128, 128),
                              QColor(255, 140, 0), QColor(30, 60, 200)};
    for (const Matrix &sample : matrices) {
        SCOPED_TRACE(sample.name);
        const std::optional<YCbCrMatrix> matrix = YCbCrMatrix::of(sample.coefficients, sample.fullRange);
        ASSERT_TRUE(matrix);
        for (const QColor &colour : colours) {
            const std::array<uint8_t, 3> ycc = encoded(colour, sample);
            const std::vector<uint8_t> luma(8 * 6, ycc[0]), blue(4 * 3, ycc[1]), red(4 * 3, ycc[2]);
            const QImage image = YCbCrScaling::toRgb({luma.data(), 8, 6, 8}, {blue.data(), 4, 3, 4},
                                                     {red.data(), 4, 3, 4}, *matrix, QSize(4, 3));
            ASSERT_EQ(image.size(), QSize(4, 3));
            const QColor back = image.pixelColor(3, 2);
            EXPECT_NEAR(back.red(), colour.red(), 2) << colour.name().toStdString();
            EXPECT_NEAR(back.green(), colour.green(), 2) << colour.name().toStdString();
            EXPECT_NEAR(back.blue(), colour.blue(), 2) << colour.name().toStdString();
        }
    }
    EXPECT_FALSE(YCbCrMatrix::of(0, true)) << "pictures stored in RGB are left to the decoder";
}
