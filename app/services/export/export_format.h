#pragma once

#include <QString>

#include <optional>

// The four kinds of document an export writes.
enum class ExportFormat { txt, csv, html, pdf };

namespace ExportFormats {
// "txt", "csv", "html" or "pdf" in any letter case; absent for anything else.
std::optional<ExportFormat> parse(const QString &text);
// Lower case, as logged and as the file extension.
QString name(ExportFormat format);
} // namespace ExportFormats
