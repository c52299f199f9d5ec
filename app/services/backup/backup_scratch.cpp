#include "services/backup/backup_scratch.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPrivate = 0700;

// A folder that exists, belongs to this user, is no link and has mode 0700.
bool makePrivate(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), kPrivate) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           ::chmod(path.constData(), kPrivate) == 0;
}

bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The folders whose owner, the process id leading their name, is one of those chosen.
void removeFoldersOf(const std::function<bool(qint64)> &chosen)
{
    const QDir parent(BackupScratch::parentFolder());
    for (const QString &name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool numbered = false;
        const qint64 pid = name.section(QLatin1Char('-'), 0, 0).toLongLong(&numbered);
        if (numbered && chosen(pid))
            QDir(parent.filePath(name)).removeRecursively();
    }
}

} // namespace

QString BackupScratch::parentFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
           QStringLiteral("/larkvault-backups-%1").arg(::geteuid());
}

std::unique_ptr<BackupScratch> BackupScratch::create()
{
    removeLeftovers();
    const QString parent = parentFolder();
    if (!makePrivate(parent))
        return nullptr;
    // The process id leads the name so that a later start can tell whose it was.
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/%1-XXXXXX").arg(::getpid()));
    if (::mkdtemp(pattern.data()) == nullptr)
        return nullptr;
    const QString path = QFile::decodeName(pattern);
    if (!makePrivate(path)) {
        QDir(path).removeRecursively();
        return nullptr;
    }
    return std::unique_ptr<BackupScratch>(new BackupScratch(path));
}

void BackupScratch::removeLeftovers()
{
    removeFoldersOf([](qint64 pid) { return !processRunning(pid); });
}

void BackupScratch::removeOwn()
{
    removeFoldersOf([own = qint64(::getpid())](qint64 pid) { return pid == own; });
}

BackupScratch::~BackupScratch()
{
    QDir(path_).removeRecursively();
}
