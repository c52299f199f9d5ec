/*
 * Maps export formats to their names and file extensions and back, from a single table. Lookups by
 * format and by text both scan that table, and its row order is the order names returns.
 */
#include "services/export/export_format.h"

#include <array>

namespace {

struct Entry {
    ExportFormat format;
    const char *name;
    const char *extension;
    bool offeredInWindow;
};

// The one list of formats.
constexpr std::array<Entry, 5> kFormats{{
    {ExportFormat::txt, "txt", "txt", true},
    {ExportFormat::csv, "csv", "csv", true},
    {ExportFormat::html, "html", "html", true},
    {ExportFormat::pdf, "pdf", "pdf", true},
    {ExportFormat::json, "json", "jsonl", false},
}};

// A format without a row falls back to the first one, txt, so a new enum value needs its own row
// and a larger array size.
const Entry &entryOf(ExportFormat format)
{
    for (const Entry &entry : kFormats) {
        if (entry.format == format)
            return entry;
    }
    return kFormats.front();
}

// Matches names, not extensions: "PDF" is found, "jsonl" is not. With offeredOnly, "json" is
// absent too.
std::optional<ExportFormat> parsed(const QString &text, bool offeredOnly)
{
    for (const Entry &entry : kFormats) {
        if ((entry.offeredInWindow || !offeredOnly) &&
            text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.format;
    }
    return std::nullopt;
}

} // namespace

namespace ExportFormats {

std::optional<ExportFormat> parse(const QString &text)
{
    return parsed(text, false);
}

std::optional<ExportFormat> parseOffered(const QString &text)
{
    return parsed(text, true);
}

QString name(ExportFormat format)
{
    return QLatin1String(entryOf(format).name);
}

QString extension(ExportFormat format)
{
    return QLatin1String(entryOf(format).extension);
}

QStringList names()
{
    QStringList all;
    for (const Entry &entry : kFormats)
        all.append(QLatin1String(entry.name));
    return all;
}

} // namespace ExportFormats
