#include "services/export/export_content_digest.h"

#include "services/export/export_formatting.h"
#include "services/platform/sha256.h"

#include <initializer_list>

namespace {

QString escaped(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void appendRecord(QString &text, std::initializer_list<QString> fields)
{
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            text += QLatin1Char('\t');
        text += escaped(field);
        first = false;
    }
    text += QLatin1Char('\n');
}

} // namespace

QString ExportContentDigest::canonicalForm(const QList<Message> &messages, const ExportAttachmentTexts &texts,
                                           const std::optional<QDateTime> &end,
                                           const std::optional<QDateTime> &start)
{
    QString text = QStringLiteral("LVT-CONTENT-DIGEST-v2\n");
    appendRecord(text, {QStringLiteral("count"), QString::number(messages.size())});
    appendRecord(
        text, {QStringLiteral("filter"), ExportFormatting::dateFilterNote(start, end).value_or(QString())});
    appendRecord(text, {QStringLiteral("images"), ExportFormatting::anyRenderableImage(messages)
                                                      ? QStringLiteral("true")
                                                      : QStringLiteral("false")});
    for (const Message &message : messages) {
        appendRecord(text, {QString::number(message.date.toMSecsSinceEpoch()),
                            message.isFromMe ? QStringLiteral("out") : QStringLiteral("in"),
                            message.senderHandle.value_or(QString()), ExportFormatting::contentFor(message),
                            ExportFormatting::editedSuffix(message),
                            ExportFormatting::editHistoryNote(message).value_or(QString())});
    }
    if (texts.isEmpty())
        return text;
    appendRecord(text, {QStringLiteral("attachments"), texts.summaryNote().value_or(QString())});
    for (const ExportedAttachment &attachment : texts.attachments()) {
        appendRecord(text, {QStringLiteral("attachment"), QString::number(attachment.messageRowId),
                            ExportAttachmentTexts::fileNameOf(attachment.path), nameOf(attachment.state),
                            attachment.source ? nameOf(*attachment.source) : QString(),
                            attachment.text.value_or(QString())});
    }
    return text;
}

QString ExportContentDigest::of(const QList<Message> &messages, const ExportAttachmentTexts &texts,
                                const std::optional<QDateTime> &end, const std::optional<QDateTime> &start)
{
    return Sha256::hexOf(canonicalForm(messages, texts, end, start).toUtf8());
}
