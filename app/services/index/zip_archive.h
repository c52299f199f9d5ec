#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <vector>

struct z_stream_s;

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

// A ZIP archive read from bytes in memory: its central directory at construction,
// stored and deflated entries (zlib) when asked for, their checksums checked. Throws
// std::runtime_error when the bytes are not a readable archive or an entry cannot be
// inflated within the limits.
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray &bytes, ZipLimits limits = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    QStringList entryNames() const;
    // Absent when the archive has no entry of that name; the first of that name otherwise.
    std::optional<QByteArray> entry(const QString &name) const;

private:
    struct Entry {
        QString name; // as UTF-8, so that every listed name finds its entry
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 compressed = 0;
        qint64 size = 0;
        qint64 localHeader = 0;
    };

    QByteArray inflate(const Entry &entry, QByteArrayView data) const;

    QByteArray bytes_; // entries point into it
    ZipLimits limits_;
    mutable qint64 inflated_ = 0; // by every entry read so far
    std::vector<Entry> entries_;
    std::vector<quint32> byName_; // entries_ indexes, by name, then as listed
    mutable z_stream_s *inflater_ = nullptr; // made on first use, reused for each entry
};
