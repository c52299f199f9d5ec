#include "attachment_kind.h"

#include <QStringList>

std::optional<AttachmentKind> attachmentKindOf(const QString &path)
{
    static const QStringList photoExtensions = {
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp"),
    };
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (photoExtensions.contains(extension))
        return AttachmentKind::photo;
    if (extension == QLatin1String("pdf"))
        return AttachmentKind::pdf;
    if (extension == QLatin1String("docx"))
        return AttachmentKind::word;
    if (extension == QLatin1String("xlsx"))
        return AttachmentKind::excel;
    return std::nullopt;
}
