#include "cli/command_line.h"

#include "cli/export_command.h"

#include <cstdio>

int CommandLine::run(const QStringList &arguments, embedding::BinaryMessenger *messenger)
{
    const QString command = arguments.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::printf("%s", qPrintable(ExportCommandOptions::usage()));
        return 0;
    }
    if (command != QLatin1String("export")) {
        std::fprintf(stderr, "larkvault: unknown command \"%s\"\n\n%s", qPrintable(command),
                     qPrintable(ExportCommandOptions::usage()));
        return 2;
    }
    QString error;
    const std::optional<ExportCommandOptions> options = ExportCommandOptions::parse(arguments.mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "larkvault export: %s\n\n%s", qPrintable(error),
                     qPrintable(ExportCommandOptions::usage()));
        return 2;
    }
    return ExportCommand::run(*options, messenger);
}
