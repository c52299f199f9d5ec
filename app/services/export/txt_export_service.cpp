#include "services/export/txt_export_service.h"

#include "services/export/export_content_digest.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"

namespace {

const QString kIndent = QStringLiteral("    ");

// The transcript ends with the last character of its last line: white space is held
// back until something else follows it, and what is held at the end is dropped.
class TrimmedEnd {
public:
    explicit TrimmedEnd(DocumentOutput &out) : out_(out) {}

    TrimmedEnd &operator<<(const QString &text)
    {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        if (end == 0) {
            held_ += text;
            return *this;
        }
        out_ << held_ << QStringView(text).first(end);
        held_ = text.sliced(end);
        return *this;
    }

private:
    DocumentOutput &out_;
    QString held_;
};

void appendParagraph(TrimmedEnd &text, const QString &paragraph)
{
    text << paragraph << QStringLiteral("\n\n");
}

} // namespace

QFuture<ExportResult> TxtExportService::exportConversation(const ExportRequest &request,
                                                           const SaveLocationChooser &choose)
{
    return ExportSaving::chooseThenWrite([request](DocumentOutput &out) { write(out, request); },
                                         {QStringLiteral("Text files"), {QStringLiteral("txt")}}, request,
                                         choose);
}

QString TxtExportService::formatMessages(const ExportRequest &request)
{
    DocumentOutput out;
    write(out, request);
    return out.text();
}

void TxtExportService::write(DocumentOutput &out, const ExportRequest &request)
{
    const QList<Message> &messages = request.messages;
    if (messages.isEmpty())
        return;
    TrimmedEnd text(out);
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
        QString lines = QLatin1Char('[') + ExportFormatting::exhibitTimestamp(message.date) +
                        QStringLiteral("] ") +
                        ExportFormatting::senderLabel(message, request.handleId, request.displayName) +
                        QStringLiteral(": ") + ExportFormatting::contentFor(message) +
                        ExportFormatting::editedSuffix(message) + QLatin1Char('\n');
        if (const auto note = ExportFormatting::editHistoryNote(message))
            lines += kIndent + *note + QLatin1Char('\n');
        for (const QString &block : request.texts.blocksFor(message.rowid, false)) {
            for (const QString &piece : block.split(QLatin1Char('\n')))
                lines += kIndent + piece + QLatin1Char('\n');
        }
        text << lines;
    }
}
