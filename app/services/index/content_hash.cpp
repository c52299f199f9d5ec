/*
 * Computes file fingerprints one after another on a single worker thread, feeding each file to the
 * digest in chunks and leaving the value absent for one that cannot be read.
 */
#include "services/index/content_hash.h"

#include "services/platform/sha256.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

QFuture<ContentHash::Fingerprints> ContentHash::ofFiles(const QStringList &paths)
{
    return QtConcurrent::run([paths] {
        Fingerprints fingerprints;
        for (const QString &path : paths)
            fingerprints[path] = hash(path);
        return fingerprints;
    });
}

std::optional<QString> ContentHash::hash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        Sha256 digest;
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(chunk.data(), kChunkBytes);
            // A read error partway drops the whole fingerprint, since a digest of the bytes so far
            // would describe different content.
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            digest.update(chunk.constData(), got);
        }
        return digest.hexDigest();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
