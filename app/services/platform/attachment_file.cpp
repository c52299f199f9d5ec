#include "services/platform/attachment_file.h"

#include <QFile>

#include <sys/stat.h>

bool AttachmentFile::isReadable(const QString &path, qint64 sizeLimit)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size <= sizeLimit;
}
