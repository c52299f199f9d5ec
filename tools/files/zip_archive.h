#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace files {

struct ZipEntry {
    QString name;
    QByteArray data;
};

// Writes a deflated ZIP archive with fixed entry times, so equal input gives equal bytes.
bool writeZip(const QString &path, const QList<ZipEntry> &entries);

} // namespace files
