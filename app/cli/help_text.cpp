#include "cli/help_text.h"

#include "man_text.h"
#include "services/platform/app_info.h"

namespace HelpText {

namespace {

namespace programPage = ManText::larkvault;
namespace exportPage = ManText::larkvault_export;

QString section(const char *title, const QString &text)
{
    return text.isEmpty() ? QString() : QStringLiteral("\n%1:\n%2").arg(QLatin1String(title), text);
}

QString text(const char *generated)
{
    return QString::fromUtf8(generated);
}

QString heading(const char *usage, const char *summary)
{
    return text(usage) + QStringLiteral("Larkvault: %1.\n").arg(text(summary));
}

} // namespace

QString program()
{
    return heading(programPage::kUsage, programPage::kSummary) + section("Options", text(programPage::kOptionsText)) +
           section("Commands", text(programPage::kCommandsText)) +
           section("Options of larkvault export", text(exportPage::kOptionsText)) +
           section("Examples", text(programPage::kExamplesText) + text(exportPage::kExamplesText)) +
           section("Exit status", text(programPage::kExitStatusText)) +
           QStringLiteral("\nSee larkvault(1) and larkvault-export(1).\n");
}

QString exportCommand()
{
    return heading(exportPage::kUsage, exportPage::kSummary) + section("Options", text(exportPage::kOptionsText)) +
           section("Examples", text(exportPage::kExamplesText)) +
           section("Exit status", text(exportPage::kExitStatusText)) +
           QStringLiteral("\nSee larkvault-export(1).\n");
}

QString exportUsage()
{
    return text(exportPage::kUsage) + QStringLiteral("Try \"larkvault export --help\" for more.\n");
}

QString version()
{
    AppInfo::load();
    const QString build = AppInfo::buildNumber();
    return QStringLiteral("Larkvault ") + AppInfo::version() +
           (build.isEmpty() ? QString() : QStringLiteral(" (build %1)").arg(build)) + QLatin1Char('\n');
}

} // namespace HelpText
