#include "services/export/csv_export_service.h"

#include "models/exhibit_identity.h"
#include "models/message_wording.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_extras.h"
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

// Added after the columns every document has, only to documents holding reactions,
// replies, notices, app messages, effects, voice messages, other services or several
// attachments, so that other documents stay as they were.
const QStringList kExtraColumns{QStringLiteral("Kind"),     QStringLiteral("Reactions"),
                                QStringLiteral("Reply to"), QStringLiteral("Service"),
                                QStringLiteral("Effect"),   QStringLiteral("Attachments")};

QStringList attachmentNames(const Message &message)
{
    QStringList names;
    for (const MessageAttachment &attachment : message.attachments)
        names.append(attachment.name.isEmpty()
                         ? attachment.path.value_or(QString()).section(QLatin1Char('/'), -1)
                         : attachment.name);
    return names;
}

QStringList messageRow(const ExportRequest &request, const Message &message, bool extraColumns)
{
    QString content = ExportFormatting::contentFor(message) + ExportFormatting::editedSuffix(message);
    if (const auto note = ExportFormatting::editHistoryNote(message))
        content += QStringLiteral(" [") + *note + QLatin1Char(']');
    const bool notice = message.kind == MessageKind::GroupEvent;
    QStringList row{ExportFormatting::exhibitTimestamp(message.date),
                    notice ? QString()
                           : ExportFormatting::senderLabel(message, request.handleId, request.displayName),
                    content, request.texts.blocksFor(message.rowid, false).join(QStringLiteral("\n\n"))};
    if (extraColumns)
        row << MessageWording::kindName(message)
            << ExhibitIdentity::visible(MessageWording::reactionsList(message.reactions))
            << ExportExtras::replyLine(message).value_or(QString()) << message.service.value_or(QString())
            << (message.effect ? MessageWording::effectNote(*message.effect) : QString())
            << attachmentNames(message).join(QLatin1Char('\n'));
    return row;
}

void appendStrays(Rows &rows, const ExportRequest &request, const Message &message, ExportExtras::Side side)
{
    for (const MessageReaction &reaction : ExportExtras::strays(message, request.newestFirst, side))
        rows.append({ExportFormatting::exhibitTimestamp(reaction.date), QString(),
                     ExportExtras::strayNotice(reaction), QString(), QStringLiteral("reaction")});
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
    if (const auto reactions = ExportExtras::reactionsStatement(request.messages))
        rows.append({*reactions});
    if (request.texts.anyTextIn(request.messageRowIds(), false))
        rows.append({ExportAttachmentTexts::readFromAttachmentNote()});
    const QString hashNote = ExportFormatting::contentHashNote(ExportContentDigest::of(request));
    for (const QString &line : hashNote.split(QLatin1Char('\n')))
        rows.append({line});
    const bool extraColumns = ExportExtras::anyIn(request.messages, request.conversationService);
    QStringList header{QStringLiteral("Date (") + ExportFormatting::timeZoneNote() + QLatin1Char(')'),
                       QStringLiteral("From"), QStringLiteral("Message"),
                       QStringLiteral("Read from attachments")};
    if (extraColumns)
        header += kExtraColumns;
    rows.append(header);
    for (const Message &message : request.messages) {
        appendStrays(rows, request, message, ExportExtras::Side::before);
        rows.append(messageRow(request, message, extraColumns));
        appendStrays(rows, request, message, ExportExtras::Side::after);
    }
}
