/*
 * Writes messages, statements and attachment texts as one fixed sequence of text records and
 * hashes it. canonicalForm collects that text in memory, while of streams it into SHA-256; both go
 * through writeCanonicalForm, so the digest is that of the text canonicalForm returns. Record
 * order, tags, escaping and the wording borrowed from ExportFormatting and ExportExtras all feed
 * the hash, so a change to any of them changes digests for the same messages.
 */
#include "services/export/export_content_digest.h"

#include "services/export/document_output.h"
#include "services/export/export_extras.h"
#include "services/export/export_formatting.h"
#include "services/platform/sha256.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Escaping keeps a raw tab or line feed in the output a separator and nothing else. The backslash
// is escaped too, or a real tab and the two typed characters \t would come out alike; they become
// \t and \\t.
void appendEscaped(DocumentOutput &out, const QString &field)
{
    const auto special = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n');
    };
    // Most fields need no escaping and go out in one piece; the result is the same as from the
    // loop below.
    if (std::none_of(field.begin(), field.end(), special)) {
        out << field;
        return;
    }
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\\':
            out << QLatin1StringView("\\\\");
            break;
        case '\t':
            out << QLatin1StringView("\\t");
            break;
        case '\r':
            out << QLatin1StringView("\\r");
            break;
        case '\n':
            out << QLatin1StringView("\\n");
            break;
        default:
            out << c;
        }
    }
}

// Empty fields keep their tabs, so a field's place in the record tells its meaning: "a", "" and
// "b" give a, two tabs, b.
void appendRecord(DocumentOutput &out, std::initializer_list<QString> fields)
{
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            out << QLatin1Char('\t');
        appendEscaped(out, field);
        first = false;
    }
    out << QLatin1Char('\n');
}

// What a message shows beyond its text, each as a record of its own after the
// message's; nothing for a plain message, whose records stay as they always were.
void appendExtras(DocumentOutput &out, const Message &message, const QString &conversationService)
{
    if (const auto reply = ExportExtras::replyLine(message))
        appendRecord(out, {QStringLiteral("reply"), *reply});
    for (const QString &note : ExportExtras::notesUnder(message, conversationService))
        appendRecord(out, {QStringLiteral("note"), note});
    // Listed in every format; the description alone may name them differently.
    if (message.attachments.size() > 1) {
        for (const MessageAttachment &attachment : message.attachments)
            appendRecord(out, {QStringLiteral("file"), attachment.name});
    }
    // Stray reactions go out in stored order, not through ExportExtras::strays, so the digest does
    // not depend on whether a document runs newest first.
    for (const MessageReaction &reaction : message.strayReactions)
        appendRecord(out, {QStringLiteral("stray"), QString::number(reaction.date.toMSecsSinceEpoch()),
                           ExportExtras::strayNotice(reaction)});
}

void writeCanonicalForm(DocumentOutput &out, const QList<Message> &messages,
                        const ExportAttachmentTexts &texts, const std::optional<QDateTime> &end,
                        const std::optional<QDateTime> &start, const QString &conversationService)
{
    out << QLatin1StringView("LVT-CONTENT-DIGEST-v2\n");
    appendRecord(out, {QStringLiteral("count"), QString::number(messages.size())});
    // Without a filter the record stays, with an empty second field. dateFilterNote takes start
    // before end, the reverse of this function's parameters; both have the same type, so a swap
    // would compile.
    appendRecord(
        out, {QStringLiteral("filter"), ExportFormatting::dateFilterNote(start, end).value_or(QString())});
    appendRecord(out, {QStringLiteral("images"), ExportFormatting::anyRenderableImage(messages)
                                                     ? QStringLiteral("true")
                                                     : QStringLiteral("false")});
    for (const Message &message : messages) {
        // The date is written as milliseconds since the epoch, which no locale or pattern affects.
        // contentFor is called with its default, so an attachment's description is covered even
        // where a document shows the picture instead.
        appendRecord(out, {QString::number(message.date.toMSecsSinceEpoch()),
                           message.isFromMe ? QStringLiteral("out") : QStringLiteral("in"),
                           message.senderHandle.value_or(QString()), ExportFormatting::contentFor(message),
                           ExportFormatting::editedSuffix(message),
                           ExportFormatting::editHistoryNote(message).value_or(QString())});
        appendExtras(out, message, conversationService);
    }
    if (const auto reactions = ExportExtras::reactionsStatement(messages))
        appendRecord(out, {QStringLiteral("reactions"), *reactions});
    // With no attachment texts neither the summary nor any attachment record is written, so an
    // empty value adds nothing to the digest.
    if (texts.isEmpty())
        return;
    appendRecord(out, {QStringLiteral("attachments"), texts.summaryNote().value_or(QString())});
    // Unlike the printed blocks, every attachment gets a record, whatever its state, and its text
    // goes in untrimmed. An absent source or text becomes an empty field.
    for (const ExportedAttachment &attachment : texts.attachments()) {
        appendRecord(out, {QStringLiteral("attachment"), QString::number(attachment.messageRowId),
                           ExportAttachmentTexts::fileNameOf(attachment.path), nameOf(attachment.state),
                           attachment.source ? nameOf(*attachment.source) : QString(),
                           attachment.text.value_or(QString())});
    }
}

} // namespace

QString ExportContentDigest::canonicalForm(const QList<Message> &messages, const ExportAttachmentTexts &texts,
                                           const std::optional<QDateTime> &end,
                                           const std::optional<QDateTime> &start,
                                           const QString &conversationService)
{
    DocumentOutput out;
    writeCanonicalForm(out, messages, texts, end, start, conversationService);
    return out.text();
}

QString ExportContentDigest::of(const QList<Message> &messages, const ExportAttachmentTexts &texts,
                                const std::optional<QDateTime> &end, const std::optional<QDateTime> &start,
                                const QString &conversationService)
{
    Sha256 hash;
    // The callback holds a reference to hash, so hash has to be declared first and outlive out.
    DocumentOutput out([&hash](QByteArrayView utf8) { hash.update(utf8.data(), utf8.size()); });
    writeCanonicalForm(out, messages, texts, end, start, conversationService);
    // The output is finished before the digest is read, so that text it may still hold reaches the
    // hash.
    out.finish();
    return hash.hexDigest();
}

// The end date is passed before the start date, as the overload above expects.
QString ExportContentDigest::of(const ExportRequest &request)
{
    return of(request.messages, request.texts, request.dateTo, request.dateFrom, request.conversationService);
}
