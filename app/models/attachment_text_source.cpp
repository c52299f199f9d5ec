#include "attachment_text_source.h"

#include <array>

namespace {

const std::array<QString, 6> kNames = {
    QStringLiteral("imageOcr"), QStringLiteral("pdfTextLayer"), QStringLiteral("pdfOcr"),
    QStringLiteral("pdfMixed"), QStringLiteral("xlsx"),         QStringLiteral("docx"),
};

} // namespace

QString nameOf(AttachmentTextSource source)
{
    return kNames[static_cast<size_t>(source)];
}

std::optional<AttachmentTextSource> textSourceNamed(const QString &name)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<AttachmentTextSource>(i);
    }
    return std::nullopt;
}
