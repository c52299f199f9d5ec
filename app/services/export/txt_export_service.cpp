/*
 * Writes a conversation as plain text, either to a location the user chooses or into a string;
 * both go through write(). Introductory notes come first, as paragraphs, then the messages in the
 * order of the request, with their details indented beneath. Everything passes through TrimmedEnd,
 * so the helpers can end their text with line feeds without leaving any at the end.
 */
#include "services/export/txt_export_service.h"

#include "services/export/export_content_digest.h"
#include "services/export/export_extras.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"

namespace {

const QString kIndent = QStringLiteral("    ");

// The transcript ends with the last character of its last line: white space is held
// back until something else follows it, and what is held at the end is dropped.
class TrimmedEnd {
public:
    explicit TrimmedEnd(DocumentOutput &out) : out_(out) {}

    // "a\n\n" writes "a" and holds the line feeds; a following "b" writes "\n\nb".
    TrimmedEnd &operator<<(const QString &text)
    {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        // Nothing but white space, or an empty text: it joins what is already held, and nothing is
        // written.
        if (end == 0) {
            held_ += text;
            return *this;
        }
        // The held white space goes out first, before held_ is replaced by this text's own tail.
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

QString stamped(const QDateTime &date)
{
    return QLatin1Char('[') + ExportFormatting::exhibitTimestamp(date) + QStringLiteral("] ");
}

// A message's line with its sender; a group event's line has none.
QString strayLines(const ExportRequest &request, const Message &message, ExportExtras::Side side)
{
    QString lines;
    // Gives an empty string when no reaction falls on this side, so write() can join the result
    // unchecked.
    for (const MessageReaction &reaction : ExportExtras::strays(message, request.newestFirst, side))
        lines += stamped(reaction.date) + ExportExtras::strayNotice(reaction) + QLatin1Char('\n');
    return lines;
}

QString headLine(const ExportRequest &request, const Message &message)
{
    const QString content = ExportFormatting::contentFor(message) + ExportFormatting::editedSuffix(message);
    if (message.kind == MessageKind::GroupEvent)
        return stamped(message.date) + content + QLatin1Char('\n');
    return stamped(message.date) +
           ExportFormatting::senderLabel(message, request.handleId, request.displayName) +
           QStringLiteral(": ") + content + QLatin1Char('\n');
}

} // namespace

QFuture<ExportResult> TxtExportService::exportConversation(const ExportRequest &request,
                                                           const SaveLocationChooser &choose)
{
    // The request is captured by value, so the writer does not depend on the caller's object still
    // existing when it runs.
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
    // Without messages not even the notes are written, which leaves the result empty.
    const QList<Message> &messages = request.messages;
    if (messages.isEmpty())
        return;
    TrimmedEnd text(out);
    appendParagraph(text, ExportFormatting::timeZoneNote());
    if (const auto filter = ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo))
        appendParagraph(text, *filter);
    if (const auto summary = request.texts.summaryNote())
        appendParagraph(text, *summary);
    if (const auto reactions = ExportExtras::reactionsStatement(messages))
        appendParagraph(text, *reactions);
    // Passes the same false as blocksFor() below; keep the two alike, as this note introduces the
    // text printed there.
    if (request.texts.anyTextIn(request.messageRowIds(), false))
        appendParagraph(text, ExportAttachmentTexts::readFromAttachmentNote());
    // The digest is taken from the request, not from the text written here.
    appendParagraph(text, ExportFormatting::contentHashNote(ExportContentDigest::of(request)));

    for (const Message &message : messages) {
        // Stray reactions frame the message: some before its head line, the others after all its
        // indented details.
        QString lines = strayLines(request, message, ExportExtras::Side::before) + headLine(request, message);
        if (const auto reply = ExportExtras::replyLine(message))
            lines += kIndent + *reply + QLatin1Char('\n');
        if (const auto note = ExportFormatting::editHistoryNote(message))
            lines += kIndent + *note + QLatin1Char('\n');
        for (const QString &note : ExportExtras::notesUnder(message, request.conversationService))
            lines += kIndent + note + QLatin1Char('\n');
        for (const QString &block : request.texts.blocksFor(message.rowid, false)) {
            // Split so that every line of a block is indented, not just its first. "a\n\nb" gives
            // three lines, the middle one being the indent alone.
            for (const QString &piece : block.split(QLatin1Char('\n')))
                lines += kIndent + piece + QLatin1Char('\n');
        }
        lines += strayLines(request, message, ExportExtras::Side::after);
        // The closing line feed is held until the next message arrives, and dropped after the
        // last.
        text << lines;
    }
}
