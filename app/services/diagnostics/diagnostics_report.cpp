#include "services/diagnostics/diagnostics_report.h"

#include "services/diagnostics/diagnostics_log.h"
#include "services/library/database_service.h"
#include "services/platform/app_info.h"

#include <QSysInfo>

#include <sys/utsname.h>

namespace {

// Values start in column 20 whatever the label.
QString field(QLatin1StringView label, const QString &value)
{
    return QString(label).leftJustified(19) + value + QLatin1Char('\n');
}

} // namespace

DiagnosticsEnvironment DiagnosticsEnvironment::gather(const QString &databasePath)
{
    return {AppInfo::full(), QSysInfo::prettyProductName(), machineArchitecture(),
            DatabaseService(databasePath).testOpen()};
}

QString DiagnosticsEnvironment::machineArchitecture()
{
    utsname name{};
    if (uname(&name) != 0)
        return QStringLiteral("unknown");
    const QString machine = QString::fromLocal8Bit(name.machine).trimmed();
    return machine.isEmpty() ? QStringLiteral("unknown") : machine;
}

QString DiagnosticsReport::build(const QStringList &logLines, const DiagnosticsEnvironment &environment,
                                 const QString &description)
{
    QString report = QStringLiteral("Larkvault diagnostics report\n") + QString(32, QLatin1Char('='))
                   + QStringLiteral("\n\n");
    report += field(QLatin1StringView("App version:"), environment.version);
    report += field(QLatin1StringView("System:"), environment.system);
    report += field(QLatin1StringView("Architecture:"), environment.architecture);
    report += field(QLatin1StringView("Library access:"),
                    environment.libraryAccess ? QStringLiteral("granted") : QStringLiteral("not granted"));
    const QString told = description.trimmed();
    if (!told.isEmpty()) {
        report += QStringLiteral("\nWhat the tester was doing\n") + QString(25, QLatin1Char('-'))
                + QLatin1Char('\n') + told + QLatin1Char('\n');
    }
    report += QStringLiteral("\nRecent activity\n") + QString(15, QLatin1Char('-')) + QLatin1Char('\n');
    if (logLines.isEmpty())
        report += QStringLiteral("(nothing recorded)\n");
    for (const QString &line : logLines)
        report += line + QLatin1Char('\n');
    report += QStringLiteral("\nThis report contains no personal or identifiable information.\n"
                             "Everything above is visible to you exactly as it will be sent \u2014\n"
                             "read it before you do.\n");
    return report;
}

QString DiagnosticsReport::current(const DiagnosticsEnvironment &environment, const QString &description)
{
    return build(DiagnosticsLog::entries(), environment, description);
}
