// The ZIP container of .docx and .xlsx attachments: central directory and inflation.
#include "fuzz_check.h"
#include "services/index/zip_archive.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Small limits, so that a bomb is refused in microseconds rather than megabytes.
    const ZipLimits limits{.entryBytes = 1 << 20, .ratio = 200, .ratioGraceBytes = 64 << 10, .totalBytes = 2 << 20};
    try {
        const ZipArchive archive(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), limits);
        for (const QString &name : archive.entryNames()) {
            const std::optional<QByteArray> entry = archive.entry(name);
            fuzzCheck(entry.has_value(), "every listed entry can be asked for by its name");
            fuzzCheck(entry->size() <= limits.entryBytes, "no entry inflates past its limit");
        }
    } catch (const std::runtime_error &) {
        // Refusing the archive is the expected answer to most inputs.
    }
    return 0;
}
