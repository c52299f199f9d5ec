#include "cli/command_line.h"

#include "cli/export_command.h"
#include "cli/help_text.h"
#include "man_text.h"

#include <algorithm>
#include <cstdio>

namespace {

bool isHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

} // namespace

int CommandLine::run(const QStringList &arguments, embedding::BinaryMessenger *messenger)
{
    const QString command = arguments.value(0);
    if (isHelp(command)) {
        std::printf("%s", qPrintable(HelpText::program()));
        return 0;
    }
    if (command == QLatin1String("--version")) {
        std::printf("%s", qPrintable(HelpText::version()));
        return 0;
    }
    if (command != QLatin1String("export")) {
        std::fprintf(stderr, "larkvault: unknown command \"%s\"\n%s", qPrintable(command),
                     ManText::larkvault::kUsage);
        return 2;
    }
    const QStringList exportArguments = arguments.mid(1);
    if (std::any_of(exportArguments.begin(), exportArguments.end(), isHelp)) {
        std::printf("%s", qPrintable(HelpText::exportCommand()));
        return 0;
    }
    QString error;
    const std::optional<ExportCommandOptions> options = ExportCommandOptions::parse(exportArguments, &error);
    if (!options) {
        std::fprintf(stderr, "larkvault export: %s\n%s", qPrintable(error), qPrintable(HelpText::exportUsage()));
        return 2;
    }
    return ExportCommand::run(*options, messenger);
}
