#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

struct zip;

// A ZIP archive read from bytes in memory (libzip). Throws std::runtime_error when
// the bytes are not a readable archive or an entry cannot be inflated.
class ZipArchive {
public:
    explicit ZipArchive(const QByteArray &bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    QStringList entryNames() const;
    // Absent when the archive has no entry of that name.
    std::optional<QByteArray> entry(const QString &name) const;

private:
    QByteArray bytes_; // libzip reads from this buffer without copying it
    zip *archive_ = nullptr;
};
