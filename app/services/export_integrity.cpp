/*
 * Cuts a digest into space-separated groups: 20 characters become groups of 8, 8 and 4.
 */
#include "export_integrity.h"

#include <QStringList>

QString ExportIntegrity::format(const QString &hexDigest)
{
    constexpr qsizetype kGroup = 8;
    QStringList groups;
    for (qsizetype at = 0; at < hexDigest.size(); at += kGroup)
        groups.append(hexDigest.mid(at, kGroup));
    return groups.join(QLatin1Char(' '));
}
