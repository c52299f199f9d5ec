#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The kinds of document an export writes. JSON Lines is for programs: the command
// line writes it, the window does not offer it.
enum class ExportFormat { txt, csv, html, pdf, json };

namespace ExportFormats {
// Any format's name in any letter case; absent for anything else.
std::optional<ExportFormat> parse(const QString &text);
// The same, only for the formats the window offers.
std::optional<ExportFormat> parseOffered(const QString &text);
// Lower case, as logged and as the command line names it.
QString name(ExportFormat format);
// The written file's extension.
QString extension(ExportFormat format);
// Every name, in the order the command line lists them.
QStringList names();
} // namespace ExportFormats
