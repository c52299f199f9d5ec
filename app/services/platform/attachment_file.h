#pragma once

#include <QString>

// How much of an attachment the application reads: pictures and documents far above
// any real one, and anything that is not a regular file (a device such as /dev/zero
// never ends), are not read.
namespace AttachmentFile {

inline constexpr qint64 kSizeLimit = 64LL * 1024 * 1024;

// A regular file (after links) of at most sizeLimit bytes.
bool isReadable(const QString &path, qint64 sizeLimit = kSizeLimit);

} // namespace AttachmentFile
