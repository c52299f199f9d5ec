#include "services/export/csv_export_service.h"

#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"

#include <QStringList>

namespace {

const QString kRowEnd = QStringLiteral("\r\n");

void appendCell(DocumentOutput &out, const QString &value)
{
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quote) {
        out << value;
        return;
    }
    out << QLatin1Char('"') << QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        << QLatin1Char('"');
}

// Rows are separated by CR LF, with none after the last.
class Rows {
public:
    explicit Rows(DocumentOutput &out) : out_(out) {}

    void append(const QStringList &row)
    {
        if (started_)
            out_ << kRowEnd;
        started_ = true;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out_ << QLatin1Char(',');
            appendCell(out_, row.at(c));
        }
    }

private:
    DocumentOutput &out_;
    bool started_ = false;
};

QStringList messageRow(const ExportRequest &request, const Message &message)
{
    QString content = ExportFormatting::contentFor(message) + ExportFormatting::editedSuffix(message);
    if (const auto note = ExportFormatting::editHistoryNote(message))
        content += QStringLiteral(" [") + *note + QLatin1Char(']');
    return {ExportFormatting::exhibitTimestamp(message.date),
            ExportFormatting::senderLabel(message, request.handleId, request.displayName), content,
            request.texts.blocksFor(message.rowid, false).join(QStringLiteral("\n\n"))};
}

} // namespace

QFuture<ExportResult> CsvExportService::exportConversation(const ExportRequest &request,
                                                           const SaveLocationChooser &choose)
{
    return ExportSaving::chooseThenWrite([request](DocumentOutput &out) { write(out, request); },
                                         {QStringLiteral("CSV files"), {QStringLiteral("csv")}}, request,
                                         choose);
}

QString CsvExportService::buildCsv(const ExportRequest &request)
{
    DocumentOutput out;
    write(out, request);
    return out.text();
}

void CsvExportService::write(DocumentOutput &out, const ExportRequest &request)
{
    out << QChar(0xFEFF);
    // Written as it is: its commas make it span several cells.
    if (const auto filter = ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo))
        out << *filter << kRowEnd;
    Rows rows(out);
    if (const auto summary = request.texts.summaryNote())
        rows.append({*summary});
    if (request.texts.anyTextIn(request.messageRowIds(), false))
        rows.append({ExportAttachmentTexts::readFromAttachmentNote()});
    const QString hashNote = ExportFormatting::contentHashNote(
        ExportContentDigest::of(request.messages, request.texts, request.dateTo, request.dateFrom));
    for (const QString &line : hashNote.split(QLatin1Char('\n')))
        rows.append({line});
    rows.append({QStringLiteral("Date (") + ExportFormatting::timeZoneNote() + QLatin1Char(')'),
                 QStringLiteral("From"), QStringLiteral("Message"), QStringLiteral("Read from attachments")});
    for (const Message &message : request.messages)
        rows.append(messageRow(request, message));
}
