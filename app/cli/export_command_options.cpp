#include "cli/export_command_options.h"

namespace {

std::optional<QDate> dayOf(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<ExportCommandOptions> ExportCommandOptions::parse(const QStringList &arguments, QString *error)
{
    ExportCommandOptions options;
    bool all = false;
    std::optional<ExportFormat> format;
    const auto fail = [error](const QString &reason) {
        *error = reason;
        return std::optional<ExportCommandOptions>();
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        if (name == QLatin1String("--all")) {
            all = true;
            continue;
        }
        if (name == QLatin1String("--oldest-first")) {
            options.oldestFirst = true;
            continue;
        }
        if (i + 1 >= arguments.size() || !name.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(name));
        const QString value = arguments.at(++i);
        if (name == QLatin1String("--db")) {
            options.dbPath = value;
        } else if (name == QLatin1String("--conversation")) {
            options.conversation = value;
        } else if (name == QLatin1String("--format")) {
            format = ExportFormats::parse(value);
        } else if (name == QLatin1String("--from") || name == QLatin1String("--to")) {
            const std::optional<QDate> day = dayOf(value);
            if (!day)
                return fail(QStringLiteral("%1 wants a date as DD/MM/YYYY, not \"%2\"").arg(name, value));
            (name == QLatin1String("--from") ? options.from : options.to) = day;
        } else if (name == QLatin1String("--out")) {
            options.out = value;
        } else if (name == QLatin1String("--out-dir")) {
            options.outDir = value;
        } else if (name == QLatin1String("--password-file")) {
            options.passwordFrom = value;
        } else if (name == QLatin1String("--password")) {
            if (value != QLatin1String("-"))
                return fail(QStringLiteral("--password only takes \"-\" (read it from standard input); "
                                           "or give --password-file FILE"));
            options.passwordFrom = value;
        } else {
            return fail(QStringLiteral("unknown option %1").arg(name));
        }
    }
    if (options.dbPath.isEmpty())
        return fail(QStringLiteral("--db PATH is required"));
    if (!format)
        return fail(QStringLiteral("--format must be one of ") +
                    ExportFormats::names().join(QStringLiteral(", ")));
    options.format = *format;
    if (all == options.conversation.has_value())
        return fail(QStringLiteral("give either --conversation KEY or --all"));
    if (options.conversation && (options.out.isEmpty() || !options.outDir.isEmpty()))
        return fail(QStringLiteral("--conversation writes one file: give --out FILE"));
    if (all && (options.outDir.isEmpty() || !options.out.isEmpty()))
        return fail(QStringLiteral("--all writes one file per conversation: give --out-dir DIR"));
    if (options.toStandardOutput() && (options.format == ExportFormat::html || options.format == ExportFormat::pdf))
        return fail(QStringLiteral("--out - writes only txt, csv and json to standard output"));
    if (options.from && options.to && *options.from > *options.to)
        return fail(QStringLiteral("--from is after --to"));
    return options;
}

bool ExportCommandOptions::toStandardOutput() const
{
    return out == QLatin1String("-");
}
