#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// Which attachments are pictures, their bytes for showing (kinds the views cannot
// decode are converted to PNG of at most 400 px), a small process-wide cache of
// those bytes, and removal of the application's temporary files. Safe on any
// thread: the cache is guarded.
class ImageUtils {
public:
    static constexpr int kCacheCapacity = 50;
    static constexpr int kConvertedMaxSide = 400;

    // By the file name's ending, ignoring case: the five shown as they are and the
    // four converted kinds.
    static bool isImagePath(const std::optional<QString> &path);
    static bool needsConversion(const QString &path);

    // The cached bytes, the file as it is, or a PNG conversion; none for a missing
    // file or a failed conversion. Runs on a worker.
    static QFuture<std::optional<QByteArray>> getImageBytes(const QString &path);
    // The same, blocking; for code that already runs on a worker.
    static std::optional<QByteArray> imageBytes(const QString &path);

    static void clearCache();

    // Deletes the plain files whose names begin with "lvt_" (in that case) in the
    // temporary folder, then empties the cache. Runs on a worker; never fails.
    static QFuture<void> cleanup();
    // One folder's part of cleanup; false when the folder could not be listed.
    static bool removeTemporaryFilesIn(const QString &folder);
};
