#include "services/export/export_format.h"

#include <array>

namespace {

constexpr std::array kFormats{ExportFormat::txt, ExportFormat::csv, ExportFormat::html, ExportFormat::pdf};

} // namespace

namespace ExportFormats {

std::optional<ExportFormat> parse(const QString &text)
{
    for (const ExportFormat format : kFormats) {
        if (text.compare(name(format), Qt::CaseInsensitive) == 0)
            return format;
    }
    return std::nullopt;
}

QString name(ExportFormat format)
{
    switch (format) {
    case ExportFormat::txt:
        return QStringLiteral("txt");
    case ExportFormat::csv:
        return QStringLiteral("csv");
    case ExportFormat::html:
        return QStringLiteral("html");
    case ExportFormat::pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

} // namespace ExportFormats
