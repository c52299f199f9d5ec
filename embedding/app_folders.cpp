#include "app_folders.h"

#include <QDir>

namespace embedding {

namespace {

QString xdgFolder(const char *variable, const char *fallbackUnderHome)
{
    // XDG asks that relative values be ignored.
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return set + QStringLiteral("/Larkvault");
    return qEnvironmentVariable("HOME") + QLatin1Char('/') + QLatin1String(fallbackUnderHome)
        + QStringLiteral("/Larkvault");
}

} // namespace

QString AppFolders::dataDir()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

QString AppFolders::logDir()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

QString AppFolders::cacheDir()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

} // namespace embedding
