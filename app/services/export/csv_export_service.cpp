#include "services/export/csv_export_service.h"

#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"

namespace {

const QString kRowEnd = QStringLiteral("\r\n");

QString cell(const QString &value)
{
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quote)
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

void appendRows(QString &text, const QList<QStringList> &rows)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += kRowEnd;
        const QStringList &row = rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += QLatin1Char(',');
            text += cell(row.at(c));
        }
    }
}

} // namespace

QFuture<ExportResult> CsvExportService::exportConversation(const ExportRequest &request,
                                                           const SaveLocationChooser &choose)
{
    return ExportSaving::buildThenSave([request] { return buildCsv(request).toUtf8(); },
                                       {QStringLiteral("CSV files"), {QStringLiteral("csv")}}, request,
                                       choose);
}

QList<QStringList> CsvExportService::buildRows(const ExportAttachmentTexts &texts,
                                               const std::optional<QString> &handleId,
                                               const QString &displayName, const QList<Message> &messages)
{
    QList<QStringList> rows;
    rows.reserve(messages.size() + 1);
    rows.append({QStringLiteral("Date (") + ExportFormatting::timeZoneNote() + QLatin1Char(')'),
                 QStringLiteral("From"), QStringLiteral("Message"), QStringLiteral("Read from attachments")});
    for (const Message &message : messages) {
        QString content = ExportFormatting::contentFor(message) + ExportFormatting::editedSuffix(message);
        if (const auto note = ExportFormatting::editHistoryNote(message))
            content += QStringLiteral(" [") + *note + QLatin1Char(']');
        rows.append({ExportFormatting::exhibitTimestamp(message.date),
                     ExportFormatting::senderLabel(message, handleId, displayName), content,
                     texts.blocksFor(message.rowid, false).join(QStringLiteral("\n\n"))});
    }
    return rows;
}

QString CsvExportService::buildCsv(const ExportRequest &request)
{
    QList<QStringList> rows;
    if (const auto summary = request.texts.summaryNote())
        rows.append({*summary});
    if (request.texts.anyTextIn(request.messageRowIds(), false))
        rows.append({ExportAttachmentTexts::readFromAttachmentNote()});
    const QString hashNote = ExportFormatting::contentHashNote(
        ExportContentDigest::of(request.messages, request.texts, request.dateTo, request.dateFrom));
    for (const QString &line : hashNote.split(QLatin1Char('\n')))
        rows.append({line});
    rows.append(buildRows(request.texts, request.handleId, request.displayName, request.messages));

    QString text(QChar(0xFEFF));
    // Written as it is: its commas make it span several cells.
    if (const auto filter = ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo))
        text += *filter + kRowEnd;
    appendRows(text, rows);
    return text;
}
