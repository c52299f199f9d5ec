#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How much of an attachment the application reads: pictures and documents far above
// any real one, and anything that is not a regular file (a device such as /dev/zero
// never ends), are not read.
namespace AttachmentFile {

inline constexpr qint64 kSizeLimit = 64LL * 1024 * 1024;

// A regular file (after links) of at most sizeLimit bytes.
bool isReadable(const QString &path, qint64 sizeLimit = kSizeLimit);

// The whole of such a file, opened once and without waiting on a pipe. Absent when it
// cannot be read: error is empty when there is no regular file there, and otherwise
// says what went wrong.
std::optional<QByteArray> readAll(const QString &path, QString &error, qint64 sizeLimit = kSizeLimit);

} // namespace AttachmentFile
