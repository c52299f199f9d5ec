#include "services/index/zip_archive.h"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void fail(const std::string &what, zip_error_t *error)
{
    const std::string message = what + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

bool withinLimits(qint64 inflated, qint64 compressed, const ZipLimits &limits)
{
    if (inflated > limits.entryBytes)
        return false;
    return inflated <= limits.ratioGraceBytes || inflated <= compressed * limits.ratio;
}

} // namespace

ZipArchive::ZipArchive(const QByteArray &bytes, ZipLimits limits) : bytes_(bytes), limits_(limits)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()),
                                                    0, &error);
    if (!source)
        fail("ZIP", &error);
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) {
        zip_source_free(source);
        fail("ZIP", &error);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    zip_discard(archive_);
}

QStringList ZipArchive::entryNames() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char *name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names.append(QString::fromUtf8(name));
    }
    return names;
}

std::optional<QByteArray> ZipArchive::entry(const QString &name) const
{
    const QByteArray encoded = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive_, encoded.constData(), 0, &stat) != 0)
        return std::nullopt;
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(zip_fopen_index(archive_, stat.index, 0),
                                                                   zip_fclose);
    if (!file)
        throw std::runtime_error(std::string("cannot open entry: ") + zip_strerror(archive_));
    // The declared sizes may lie, so the limits are checked again while inflating.
    const qint64 compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? static_cast<qint64>(stat.comp_size) : 0;
    if ((stat.valid & ZIP_STAT_SIZE) && !withinLimits(static_cast<qint64>(stat.size), compressed, limits_))
        throw std::runtime_error("entry too large");
    QByteArray content;
    char buffer[65536];
    zip_int64_t got = 0;
    while ((got = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
        if (!withinLimits(content.size() + got, compressed, limits_))
            throw std::runtime_error("entry too large");
        inflated_ += got;
        if (inflated_ > limits_.totalBytes)
            throw std::runtime_error("archive too large");
        content.append(buffer, static_cast<qsizetype>(got));
    }
    if (got < 0)
        throw std::runtime_error(std::string("cannot inflate entry: ") + zip_file_strerror(file.get()));
    return content;
}
