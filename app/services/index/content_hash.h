#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// Fingerprints of file contents: the SHA-256 of the bytes as stored, in lower-case hex.
class ContentHash {
public:
    using Fingerprints = std::map<QString, std::optional<QString>>;

    // Each path's fingerprint, absent when the file cannot be read; all on one worker.
    static QFuture<Fingerprints> ofFiles(const QStringList &paths);

    // Reads 1 MiB at a time, so no file is held whole.
    static std::optional<QString> hash(const QString &path);

    static constexpr qint64 kChunkBytes = 1 << 20;
};
