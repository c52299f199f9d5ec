#include "services/platform/attachment_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool AttachmentFile::isReadable(const QString &path, qint64 sizeLimit)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size <= sizeLimit;
}

std::optional<QByteArray> AttachmentFile::readAll(const QString &path, QString &error, qint64 sizeLimit)
{
    error.clear();
    const auto systemError = [&error] {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return std::nullopt;
        return systemError();
    }
    const auto closed = [fd](auto result) {
        ::close(fd);
        return result;
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return closed(systemError());
    if (!S_ISREG(status.st_mode))
        return closed(std::nullopt);
    if (status.st_size > sizeLimit) {
        error = QStringLiteral("larger than %1 bytes").arg(sizeLimit);
        return closed(std::nullopt);
    }
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return closed(systemError());
        if (got == 0)
            break; // it became shorter
        done += qsizetype(got);
    }
    bytes.truncate(done);
    return closed(std::optional<QByteArray>(std::move(bytes)));
}
