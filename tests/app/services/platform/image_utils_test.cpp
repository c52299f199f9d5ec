#include "services/platform/image_utils.h"
#include "support/event_loop.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ImageUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { ImageUtils::clearCache(); }
    void TearDown() override { ImageUtils::clearCache(); }

    QString picture(const QString &name, QSize size, const char *format)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    std::optional<QByteArray> bytesOf(const QString &path)
    {
        auto future = ImageUtils::getImageBytes(path);
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    QTemporaryDir folder;
};

TEST_F(ImageUtilsTest, PicturePathsByEnding)
{
    const struct {
        std::optional<QString> path;
        bool image;
        bool converted;
    } cases[] = {
        {"photo.JPG", true, false}, {"a.jpeg", true, false}, {"a.png", true, false},
        {"a.gif", true, false},     {"b.HEIC", true, true},  {"b.heif", true, true},
        {"b.tiff", true, true},     {"b.tif", true, true},   {"b.WebP", true, true},
        {"c.pdf", false, false},    {"jpg", false, false},   {std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ImageUtils::isImagePath(c.path), c.image) << c.path.value_or("<absent>").toStdString();
        EXPECT_EQ(ImageUtils::needsConversion(c.path.value_or("")), c.converted);
    }
}

TEST_F(ImageUtilsTest, ShownKindsAsTheyAreConvertedKindsAsSmallPng)
{
    const QString jpeg = picture("p.jpg", QSize(1200, 900), "JPEG");
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QByteArray> shown = bytesOf(jpeg);
    EXPECT_EQ(shown, file.readAll());
    // The cache keeps fifty of these: each must hold its picture, not a read buffer of
    // the largest size allowed.
    EXPECT_LT(shown->capacity(), 2 * file.size());

    const QString tiff = picture("p.tif", QSize(300, 1200), "TIFF");
    const std::optional<QByteArray> png = bytesOf(tiff);
    ASSERT_TRUE(png);
    const QImage converted = QImage::fromData(*png, "PNG");
    EXPECT_EQ(converted.size(), QSize(100, 400));

    // Small pictures are not enlarged.
    const QString small = picture("s.webp", QSize(40, 30), "WEBP");
    EXPECT_EQ(QImage::fromData(*bytesOf(small), "PNG").size(), QSize(40, 30));

    EXPECT_EQ(bytesOf(folder.filePath("missing.png")), std::nullopt);
    QFile junk(folder.filePath("junk.webp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_EQ(bytesOf(junk.fileName()), std::nullopt);
}

TEST_F(ImageUtilsTest, HeicIsConvertedOnceThenServedFromTheCache)
{
    const QString png = picture("src.png", QSize(640, 480), "PNG");
    const QString heic = folder.filePath("IMG_1.HEIC");
    QProcess encoder;
    encoder.start("heif-enc", {"-q", "50", "-o", heic, png});
    if (!encoder.waitForFinished(60000) || encoder.exitCode() != 0 || !QFile::exists(heic))
        GTEST_SKIP() << "heif-enc could not make a HEIC file";
    const std::optional<QByteArray> first = bytesOf(heic);
    ASSERT_TRUE(first);
    EXPECT_EQ(QImage::fromData(*first, "PNG").size(), QSize(400, 300));
    QFile::remove(heic);
    EXPECT_EQ(bytesOf(heic), first);
}

TEST_F(ImageUtilsTest, CacheEvictsTheOldestInsertionAfterFifty)
{
    QStringList paths;
    for (int i = 0; i < 51; ++i) {
        paths.append(folder.filePath(QString("%1.gif").arg(i)));
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(bytesOf(paths.at(i)));
    bytesOf(paths.at(0)); // reading does not refresh
    bytesOf(paths.at(50));
    for (const QString &path : paths)
        QFile::remove(path);
    EXPECT_EQ(bytesOf(paths.at(0)), std::nullopt);
    EXPECT_EQ(bytesOf(paths.at(1)), QByteArray("1"));
    EXPECT_EQ(bytesOf(paths.at(50)), QByteArray("50"));
}

TEST_F(ImageUtilsTest, CleanupRemovesOnlyOurFilesFromTheTemporaryFolder)
{
    // The temporary folder is a private one for this test, never the real one.
    const ScopedEnv tmpdir("TMPDIR", folder.path().toUtf8());
    ASSERT_EQ(QDir::tempPath(), QDir::cleanPath(folder.path()));

    QDir dir(folder.path());
    ASSERT_TRUE(dir.mkdir("lvt_ql_abc"));
    const struct {
        const char *name;
        bool removed;
    } files[] = {
        {"lvt_123.png", true},
        {"lvt_pdf_x_1.jpg", true},
        {"other.png", false},
        {"LVT_notes.txt", false}, // another program's
        {"Lvt_1.png", false},
        {"lvt_ql_abc/lvt_inner.png", false},
    };
    for (const auto &f : files) {
        QFile file(dir.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.name;
    }
    const QString cached = picture("c.png", QSize(2, 2), "PNG");
    ASSERT_TRUE(bytesOf(cached));
    QFile::remove(cached);

    auto cleaned = ImageUtils::cleanup();
    ASSERT_TRUE(waitFor(cleaned));
    for (const auto &f : files)
        EXPECT_EQ(dir.exists(f.name), !f.removed) << f.name;
    EXPECT_EQ(bytesOf(cached), std::nullopt) << "the cache is emptied";
    EXPECT_FALSE(ImageUtils::removeTemporaryFilesIn(folder.filePath("nowhere")));
}

} // namespace
