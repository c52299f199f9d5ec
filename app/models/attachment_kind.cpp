#include "attachment_kind.h"

#include <QStringView>

#include <utility>

// Compared without copying the name: this runs for every row of a listing.
std::optional<AttachmentKind> attachmentKindOf(const QString &path)
{
    static constexpr std::pair<QLatin1StringView, AttachmentKind> kinds[] = {
        {QLatin1StringView("png"), AttachmentKind::photo},  {QLatin1StringView("jpg"), AttachmentKind::photo},
        {QLatin1StringView("jpeg"), AttachmentKind::photo}, {QLatin1StringView("heic"), AttachmentKind::photo},
        {QLatin1StringView("heif"), AttachmentKind::photo}, {QLatin1StringView("gif"), AttachmentKind::photo},
        {QLatin1StringView("tif"), AttachmentKind::photo},  {QLatin1StringView("tiff"), AttachmentKind::photo},
        {QLatin1StringView("webp"), AttachmentKind::photo}, {QLatin1StringView("pdf"), AttachmentKind::pdf},
        {QLatin1StringView("docx"), AttachmentKind::word},  {QLatin1StringView("xlsx"), AttachmentKind::excel},
    };
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QStringView extension = name.mid(dot + 1);
    for (const auto &[known, kind] : kinds) {
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}
