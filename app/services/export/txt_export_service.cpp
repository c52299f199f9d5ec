#include "services/export/txt_export_service.h"

#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"

namespace {

const QString kIndent = QStringLiteral("    ");

void appendParagraph(QString &text, const QString &paragraph)
{
    text += paragraph;
    text += QStringLiteral("\n\n");
}

} // namespace

QFuture<ExportResult> TxtExportService::exportConversation(const ExportRequest &request,
                                                           const SaveLocationChooser &choose)
{
    return ExportSaving::buildThenSave([request] { return formatMessages(request).toUtf8(); },
                                       {QStringLiteral("Text files"), {QStringLiteral("txt")}}, request,
                                       choose);
}

QString TxtExportService::formatMessages(const ExportRequest &request)
{
    const QList<Message> &messages = request.messages;
    if (messages.isEmpty())
        return {};
    QString text;
    appendParagraph(text, ExportFormatting::timeZoneNote());
    if (const auto filter = ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo))
        appendParagraph(text, *filter);
    if (const auto summary = request.texts.summaryNote())
        appendParagraph(text, *summary);
    if (request.texts.anyTextIn(request.messageRowIds(), false))
        appendParagraph(text, ExportAttachmentTexts::readFromAttachmentNote());
    appendParagraph(text, ExportFormatting::contentHashNote(ExportContentDigest::of(
                              messages, request.texts, request.dateTo, request.dateFrom)));

    for (const Message &message : messages) {
        text += QLatin1Char('[') + ExportFormatting::exhibitTimestamp(message.date) + QStringLiteral("] ") +
                ExportFormatting::senderLabel(message, request.handleId, request.displayName) +
                QStringLiteral(": ") + ExportFormatting::contentFor(message) +
                ExportFormatting::editedSuffix(message) + QLatin1Char('\n');
        if (const auto note = ExportFormatting::editHistoryNote(message))
            text += kIndent + *note + QLatin1Char('\n');
        for (const QString &block : request.texts.blocksFor(message.rowid, false)) {
            for (const QString &piece : block.split(QLatin1Char('\n')))
                text += kIndent + piece + QLatin1Char('\n');
        }
    }
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}
