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
    // One scan back to the extension's dot; a slash first means the name has none.
    const QChar *characters = path.constData();
    qsizetype start = path.size();
    while (start > 0 && characters[start - 1] != u'.' && characters[start - 1] != u'/')
        --start;
    if (start == 0 || characters[start - 1] != u'.')
        return std::nullopt;
    const QStringView extension = QStringView(path).mid(start);
    // Case folding keeps the length, and every known extension has 3 or 4 letters.
    if (extension.size() < 3 || extension.size() > 4)
        return std::nullopt;
    char lowered[4];
    bool ascii = true;
    for (qsizetype i = 0; i < extension.size() && ascii; ++i) {
        const char16_t c = extension[i].unicode();
        ascii = c < 0x80;
        lowered[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    for (const auto &[known, kind] : kinds) {
        if (ascii ? QLatin1StringView(lowered, extension.size()) == known
                  : extension.compare(known, Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}
