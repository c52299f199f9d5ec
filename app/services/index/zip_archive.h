#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

struct zip;

// How far one entry, and all entries read from one archive together, may inflate
// before the archive counts as hostile.
struct ZipLimits {
    qint64 entryBytes = qint64(64) << 20;
    // Office XML stays far below this; deflate itself cannot pass about 1032:1.
    qint64 ratio = 200;
    // Tiny entries may compress far better than large ones without being a threat.
    qint64 ratioGraceBytes = qint64(1) << 20;
    // A workbook of many sheets, each below the entry limit, is still bounded.
    qint64 totalBytes = qint64(128) << 20;
};

// A ZIP archive read from bytes in memory (libzip). Throws std::runtime_error when
// the bytes are not a readable archive or an entry cannot be inflated within the limits.
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray &bytes, ZipLimits limits = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    QStringList entryNames() const;
    // Absent when the archive has no entry of that name.
    std::optional<QByteArray> entry(const QString &name) const;

private:
    QByteArray bytes_; // libzip reads from this buffer without copying it
    ZipLimits limits_;
    mutable qint64 inflated_ = 0; // by every entry read so far
    zip *archive_ = nullptr;
};
