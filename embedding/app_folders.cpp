/*
 * Resolves per-user folders from the environment, with the account database behind it. An absolute
 * XDG variable is used as given and no home is looked up; otherwise the default path is put under
 * the home folder. A missing home passes through the helpers as an empty optional, so no path is
 * ever built on it.
 */
#include "app_folders.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace embedding {

namespace {

// An absolute folder other than the root, cleaned; none otherwise.
std::optional<QString> usableHome(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(path);
    // Compared after cleaning, so that a spelling such as "/home/.." is also recognised as the
    // root.
    if (cleaned == QDir::rootPath())
        return std::nullopt;
    return cleaned;
}

std::optional<QString> xdgFolder(const char *variable, const char *underHome)
{
    // XDG asks that relative values be ignored.
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return set;
    const auto home = AppFolders::home();
    if (!home)
        return std::nullopt;
    return *home + QLatin1Char('/') + QLatin1String(underHome);
}

std::optional<QString> larkvaultIn(const std::optional<QString> &folder)
{
    if (!folder)
        return std::nullopt;
    return *folder + QStringLiteral("/Larkvault");
}

} // namespace

std::optional<QString> AppFolders::home()
{
    // An unset HOME reads as an empty string, which is not absolute, so the account entry decides.
    if (const auto fromEnvironment = usableHome(qEnvironmentVariable("HOME")))
        return fromEnvironment;
    return accountHome();
}

std::optional<QString> AppFolders::accountHome()
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 4096);
    passwd entry{};
    passwd *found = nullptr;
    int failed = 0;
    // ERANGE means the entry did not fit: the buffer doubles, say from 4096 to 8192, and the call
    // is repeated with its new address and size.
    while ((failed = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // A user without an entry gives a zero result with found left null, hence both checks.
    if (failed != 0 || !found || !found->pw_dir)
        return std::nullopt;
    // pw_dir points into buffer, so the text is converted to a QString before buffer goes away.
    return usableHome(QString::fromLocal8Bit(found->pw_dir));
}

std::optional<QString> AppFolders::dataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<QString> AppFolders::dataDir()
{
    return larkvaultIn(dataHome());
}

std::optional<QString> AppFolders::logDir()
{
    return larkvaultIn(xdgFolder("XDG_STATE_HOME", ".local/state"));
}

std::optional<QString> AppFolders::cacheDir()
{
    return larkvaultIn(xdgFolder("XDG_CACHE_HOME", ".cache"));
}

} // namespace embedding
