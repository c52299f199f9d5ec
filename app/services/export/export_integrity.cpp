/*
 * Hashes a finished export chunk by chunk and lays out a hex digest in groups for display. A file
 * that cannot be opened, is empty or fails partway through reading ends in a filesystem_error
 * carrying its path, so no digest comes back for it. The two functions share no state.
 */
#include "services/export/export_integrity.h"

#include "services/index/content_hash.h"
#include "services/platform/sha256.h"

#include <QFile>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace {

[[noreturn]] void failFor(const QString &path, const char *message, std::errc code)
{
    throw std::filesystem::filesystem_error(message, std::filesystem::path(path.toStdString()),
                                            std::make_error_code(code));
}

} // namespace

QString ExportIntegrity::hashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failFor(path, "Could not open the export to hash it.", std::errc::no_such_file_or_directory);
    if (file.size() == 0)
        failFor(path,
                "Refusing to hash an empty file. A zero-byte export is never a legitimate result, and the "
                "digest of nothing is reproducible and plausible, so publishing it would certify an empty "
                "exhibit as intact. If the export is still being written, hash it after the file is closed.",
                std::errc::invalid_argument);
    Sha256 digest;
    QByteArray chunk(ContentHash::kChunkBytes, Qt::Uninitialized);
    qint64 got = 0;
    // read() gives 0 at the end and -1 on an error; both end the loop, and the check after it
    // tells them apart. The update is bounded by got because the last chunk may be short and the
    // buffer starts uninitialized.
    while ((got = file.read(chunk.data(), chunk.size())) > 0)
        digest.update(chunk.constData(), got);
    if (got < 0)
        failFor(path, "Could not read the export to hash it.", std::errc::io_error);
    return digest.hexDigest();
}

QString ExportIntegrity::format(const QString &hexDigest)
{
    constexpr qsizetype kGroup = 8;
    QStringList groups;
    // mid() stops at the end of the string, so 20 characters give groups of 8, 8 and 4.
    for (qsizetype at = 0; at < hexDigest.size(); at += kGroup)
        groups.append(hexDigest.mid(at, kGroup));
    return groups.join(QLatin1Char(' '));
}
