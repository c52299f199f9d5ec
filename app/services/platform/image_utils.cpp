#include "services/platform/image_utils.h"

#include "services/platform/attachment_file.h"
#include "services/platform/picture_decoding.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <deque>

namespace {

const std::array<QLatin1String, 4> kShownAsTheyAre = {
    QLatin1String(".jpg"),
    QLatin1String(".jpeg"),
    QLatin1String(".png"),
    QLatin1String(".gif"),
};
const std::array<QLatin1String, 5> kConverted = {
    QLatin1String(".heic"), QLatin1String(".heif"), QLatin1String(".tiff"),
    QLatin1String(".tif"),  QLatin1String(".webp"),
};

bool endsWithAny(const QString &lower, const auto &endings)
{
    return std::any_of(endings.begin(), endings.end(),
                       [&lower](QLatin1String ending) { return lower.endsWith(ending); });
}

// Insertion-ordered: the entry put in first leaves first, whatever was read since.
class ImageCache {
public:
    std::optional<QByteArray> find(const QString &path)
    {
        QMutexLocker lock(&mutex_);
        const auto found = bytes_.constFind(path);
        if (found == bytes_.cend())
            return std::nullopt;
        return *found;
    }

    void insert(const QString &path, const QByteArray &bytes)
    {
        QMutexLocker lock(&mutex_);
        if (!bytes_.contains(path))
            order_.push_back(path);
        bytes_.insert(path, bytes);
        while (order_.size() > size_t(ImageUtils::kCacheCapacity)) {
            bytes_.remove(order_.front());
            order_.pop_front();
        }
    }

    void clear()
    {
        QMutexLocker lock(&mutex_);
        bytes_.clear();
        order_.clear();
    }

private:
    QMutex mutex_;
    QHash<QString, QByteArray> bytes_;
    std::deque<QString> order_;
};

ImageCache &cache()
{
    static ImageCache instance;
    return instance;
}

std::optional<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sized by the file, since a read allocates all it may be given; bounded even if the
    // file grew after it was looked at.
    QByteArray bytes = file.read(std::clamp<qint64>(file.size(), 0, AttachmentFile::kSizeLimit) + 1);
    if (!file.atEnd() && bytes.size() <= AttachmentFile::kSizeLimit)
        bytes += file.read(AttachmentFile::kSizeLimit + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError || bytes.size() > AttachmentFile::kSizeLimit)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> convertToPng(const QString &path)
{
    QString error;
    const QImage image = PictureDecoding::decode(path, ImageUtils::kConvertedMaxSide, &error);
    QByteArray png = image.isNull() ? QByteArray() : PictureDecoding::toPng(image);
    if (png.isEmpty()) {
        qDebug().noquote() << "ImageUtils: conversion failed for " + path + ": " +
                                  (error.isEmpty() ? QStringLiteral("could not write PNG") : error);
        return std::nullopt;
    }
    return png;
}

} // namespace

bool ImageUtils::isImagePath(const std::optional<QString> &path)
{
    if (!path)
        return false;
    const QString lower = path->toLower();
    return endsWithAny(lower, kShownAsTheyAre) || endsWithAny(lower, kConverted);
}

bool ImageUtils::needsConversion(const QString &path)
{
    return endsWithAny(path.toLower(), kConverted);
}

QFuture<std::optional<QByteArray>> ImageUtils::getImageBytes(const QString &path)
{
    return QtConcurrent::run(&ImageUtils::imageBytes, path);
}

std::optional<QByteArray> ImageUtils::imageBytes(const QString &path)
{
    if (auto cached = cache().find(path))
        return cached;
    // A picture that is never decoded is not handed on as it is either.
    if (!AttachmentFile::isReadable(path) || PictureDecoding::tooLarge(path))
        return std::nullopt;
    // Converted in memory, so two requests for one path cannot disturb each other.
    const std::optional<QByteArray> bytes = needsConversion(path) ? convertToPng(path) : readWhole(path);
    if (bytes)
        cache().insert(path, *bytes);
    return bytes;
}

void ImageUtils::clearCache()
{
    cache().clear();
}

bool ImageUtils::removeTemporaryFilesIn(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return false;
    // Name filters ignore case unless told otherwise; "LVT_…" files belong to others.
    const QStringList names = dir.entryList({QStringLiteral("lvt_*")},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
    return true;
}

QFuture<void> ImageUtils::cleanup()
{
    // Every temporary file of ours is made in the temporary folder: /tmp unless TMPDIR
    // names another, which is then the only one to clean.
    return QtConcurrent::run([] {
        const QString system = QDir::tempPath();
        if (QFileInfo(system).isDir() && !removeTemporaryFilesIn(system))
            qDebug().noquote()
                << "ImageUtils.cleanup: failed cleaning system temp: could not list the folder";
        clearCache();
    });
}
