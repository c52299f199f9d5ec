#include "services/platform/app_info.h"

namespace {
QString currentVersion = QStringLiteral("0.0.0");
QString currentBuild;
} // namespace

void AppInfo::load()
{
    // The build writes the package information into the library itself.
    set(QStringLiteral(LARKVAULT_VERSION), QStringLiteral(LARKVAULT_BUILD_NUMBER));
}

QString AppInfo::version()
{
    return currentVersion;
}

QString AppInfo::buildNumber()
{
    return currentBuild;
}

QString AppInfo::full()
{
    return currentBuild.isEmpty() ? currentVersion
                                  : currentVersion + QStringLiteral(" (") + currentBuild + QLatin1Char(')');
}

void AppInfo::set(const QString &version, const QString &buildNumber)
{
    currentVersion = version;
    currentBuild = buildNumber;
}
