#include "attachment_text_source.h"

#include "enum_names.h"

namespace {

const std::array<QString, 6> kNames = {
    QStringLiteral("imageOcr"), QStringLiteral("pdfTextLayer"), QStringLiteral("pdfOcr"),
    QStringLiteral("pdfMixed"), QStringLiteral("xlsx"),         QStringLiteral("docx"),
};

} // namespace

QString nameOf(AttachmentTextSource source)
{
    return nameIn(kNames, source);
}

std::optional<AttachmentTextSource> textSourceNamed(const QString &name)
{
    return valueNamed<AttachmentTextSource>(kNames, name);
}
