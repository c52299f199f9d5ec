#pragma once

// A small tmpfs, mounted for the test on a folder of its own and filled so that only
// as much space as the test asks for is left: writes beyond it fail as on a full disk
// ("No space left on device"), after a last write cut short. Mounting needs root
// (CAP_SYS_ADMIN); without it, whyNot() says so and the test skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

class FullFileSystem {
public:
    explicit FullFileSystem(qint64 sizeBytes)
    {
        if (!folder_.isValid()) {
            whyNot_ = QStringLiteral("no temporary folder to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            whyNot_ = QStringLiteral("cannot mount a tmpfs (needs root): ") + QString::fromLocal8Bit(std::strerror(errno));
        else
            mounted_ = true;
    }
    ~FullFileSystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    // Empty when mounted.
    const QString &whyNot() const { return whyNot_; }
    QString path() const { return folder_.path(); }
    QString filePath(const QString &name) const { return folder_.filePath(name); }

    // Fills the file system up to `freeBytes` (whole pages) left; false when it cannot.
    bool leaveFree(qint64 freeBytes)
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        filler.remove();
        const qint64 fill = available() - freeBytes;
        if (fill < 0 || !filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(1 << 16, 'x');
        for (qint64 left = fill; left > 0; left -= block.size()) {
            if (filler.write(block.constData(), std::min<qint64>(left, block.size())) <= 0)
                return false;
        }
        return filler.flush() && available() == freeBytes;
    }

    qint64 available() const
    {
        struct statvfs facts {};
        if (::statvfs(QFile::encodeName(path()).constData(), &facts) != 0)
            return -1;
        return qint64(facts.f_bavail) * qint64(facts.f_frsize);
    }

private:
    QTemporaryDir folder_;
    QString whyNot_;
    bool mounted_ = false;
};
