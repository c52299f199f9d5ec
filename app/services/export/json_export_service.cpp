/*
 * Writes a conversation as JSON Lines: first an object describing the export, then one object per
 * message, with reactions that have no place in a message on lines of their own around it. The
 * file export and the in-memory build share the same writer, so both give the same lines. Values
 * that are not known are mostly written as null and keep their key, so a reader can rely on the
 * main fields being there. A few keys are added only to messages they apply to.
 */
#include "services/export/json_export_service.h"

#include "models/message_wording.h"
#include "services/export/export_content_digest.h"
#include "services/export/export_extras.h"
#include "services/export/export_formatting.h"
#include "services/export/export_saving.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Treats an empty string like a missing one, so a reader has only null to check for.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? QJsonValue(*text) : QJsonValue();
}

// Null for a date the library does not hold.
QJsonValue dateValue(const QDateTime &date)
{
    return date.isValid() ? QJsonValue(JsonExportService::isoDate(date)) : QJsonValue();
}

QJsonValue optionalDate(const std::optional<QDateTime> &date)
{
    return date ? dateValue(*date) : QJsonValue();
}

// Gives the day of the date as it is held, without turning it into local time first, unlike the
// timestamps of the messages.
QJsonValue optionalDay(const std::optional<QDateTime> &date)
{
    return date ? QJsonValue(date->date().toString(Qt::ISODate)) : QJsonValue();
}

QJsonObject person(const MessagePerson &who)
{
    if (who.isMe)
        return {{"is_me", true}, {"handle", QJsonValue()}, {"name", MessageWording::personName(who)}};
    return {{"is_me", false}, {"handle", optionalText(who.handle)}, {"name", optionalText(who.name)}};
}

// The message's own sender comes before the conversation's, so that members of a group are told
// apart. If just one of handle and name is known, the other becomes null and is not filled from
// the conversation, which could name someone else.
QJsonObject senderOf(const ExportRequest &request, const Message &message)
{
    if (message.isFromMe)
        return person({.isMe = true});
    if (message.senderHandle || message.senderName)
        return person({.handle = message.senderHandle.value_or(QString()),
                       .name = message.senderName.value_or(QString())});
    return person({.handle = request.handleId.value_or(QString()), .name = request.displayName});
}

QJsonArray attachmentsOf(const Message &message)
{
    // "present" tells whether the file exists at the time of the export. Without a path it is
    // false, and the disk is not asked.
    const auto entry = [](const QString &name, const std::optional<QString> &type,
                          const std::optional<QString> &path) {
        return QJsonObject{{"name", name},
                           {"type", optionalText(type)},
                           {"path", optionalText(path)},
                           {"present", path && QFileInfo::exists(*path)}};
    };
    QJsonArray attachments;
    // A message with a lone path and no attachment list still gets one entry: it is named after
    // the file, and its type is null.
    if (message.attachments.isEmpty() && message.attachmentPath)
        attachments.append(
            entry(QFileInfo(*message.attachmentPath).fileName(), std::nullopt, message.attachmentPath));
    for (const MessageAttachment &attachment : message.attachments)
        attachments.append(entry(attachment.name, attachment.mimeType, attachment.path));
    return attachments;
}

QJsonObject reaction(const MessageReaction &given)
{
    return {{"type", given.type},
            {"emoji", optionalText(given.emoji)},
            {"sender", person(given.sender)},
            {"date", dateValue(given.date)}};
}

QJsonArray reactionsOf(const Message &message)
{
    QJsonArray reactions;
    for (const MessageReaction &given : message.reactions)
        reactions.append(reaction(given));
    return reactions;
}

// The text as sent: none for a notice, an app's card (its stored text is only a
// placeholder character) or an unsent message.
QJsonValue textOf(const Message &message)
{
    if (message.kind != MessageKind::Text)
        return {};
    // The placeholder character is removed before trimming, so a text of just that character and a
    // space ends up empty and is written as null.
    return optionalText(QString(message.displayText()).remove(QChar(0xFFFC)).trimmed());
}

QJsonObject messageObject(const ExportRequest &request, const Message &message)
{
    // The order of the entries here does not reach the file, as QJsonObject keeps its keys sorted.
    QJsonObject object{
        {"rowid", message.rowid},
        {"guid", optionalText(message.guid)},
        {"date", dateValue(message.date)},
        {"sender", senderOf(request, message)},
        {"is_from_me", message.isFromMe},
        {"text", textOf(message)},
        {"kind", MessageWording::kindName(message)},
        {"attachments", attachmentsOf(message)},
        {"edited", optionalDate(message.dateEdited)},
        {"unsent", optionalDate(message.dateRetracted)},
        {"reactions", reactionsOf(message)},
        {"reply_to",
         message.replyTo
             ? QJsonValue(QJsonObject{
                   {"guid", message.replyTo->guid},
                   {"rowid", message.replyTo->rowid ? QJsonValue(*message.replyTo->rowid) : QJsonValue()}})
             : QJsonValue()},
        {"service", optionalText(message.service)},
        // What the other formats show for it, in the window's wording.
        {"shown_as", ExportFormatting::contentFor(message)},
    };
    if (message.effect)
        object.insert("effect", MessageWording::effectNote(*message.effect));
    if (message.app)
        object.insert("app", QJsonObject{{"name", message.app->appName},
                                         {"caption", optionalText(message.app->caption)},
                                         {"url", optionalText(message.app->url)}});
    // A voice message of unknown length has this key with null, while other messages do not have
    // the key at all.
    if (message.isVoice)
        object.insert("voice_seconds",
                      message.voiceSeconds ? QJsonValue(*message.voiceSeconds) : QJsonValue());
    if (const QStringList blocks = request.texts.blocksFor(message.rowid, false); !blocks.isEmpty())
        object.insert("read_from_attachments", QJsonArray::fromStringList(blocks));
    return object;
}

QJsonObject strayObject(const MessageReaction &given)
{
    // Starts from the same object that is nested in a message's reactions and adds what a line
    // needs to stand alone. Its "kind" tells it from a message.
    QJsonObject object = reaction(given);
    object.insert("kind", "reaction");
    object.insert("rowid", given.rowid);
    object.insert("stored_text", optionalText(given.storedText));
    object.insert("shown_as", ExportExtras::strayNotice(given));
    return object;
}

QJsonObject header(const ExportRequest &request)
{
    QJsonArray statements;
    for (const std::optional<QString> &statement :
         {ExportFormatting::dateFilterNote(request.dateFrom, request.dateTo), request.texts.summaryNote(),
          ExportExtras::reactionsStatement(request.messages)}) {
        if (statement)
            statements.append(*statement);
    }
    // "messages" counts messages and not lines: two messages and one separate reaction give 2 here
    // but four lines with this one. A conversation without a handle is taken for a group. The
    // digest comes from the same function as the HTML page's, so it does not depend on the bytes
    // of this file.
    return {
        {"conversation", QJsonObject{{"key", request.conversationKey},
                                     {"name", request.displayName},
                                     {"is_group", !request.handleId.has_value()},
                                     {"service", optionalText(request.conversationService)}}},
        {"options", QJsonObject{{"from", optionalDay(request.dateFrom)},
                                {"to", optionalDay(request.dateTo)},
                                {"oldest_first", !request.newestFirst}}},
        {"messages", qint64(request.messages.size())},
        {"time_zone", ExportFormatting::zoneName()},
        {"statements", statements},
        {"content_sha256", ExportContentDigest::of(request)},
    };
}

void writeLine(DocumentOutput &out, const QJsonObject &object)
{
    // The compact form has no line breaks, and a line feed inside a text is written as an escape,
    // so each object stays on one line as the format demands.
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << QLatin1Char('\n');
}

void writeStrays(DocumentOutput &out, const ExportRequest &request, const Message &message,
                 ExportExtras::Side side)
{
    for (const MessageReaction &given : ExportExtras::strays(message, request.newestFirst, side))
        writeLine(out, strayObject(given));
}

} // namespace

QFuture<ExportResult> JsonExportService::exportConversation(const ExportRequest &request,
                                                            const SaveLocationChooser &choose)
{
    return ExportSaving::chooseThenWrite([request](DocumentOutput &out) { write(out, request); },
                                         {QStringLiteral("JSON Lines files"), {QStringLiteral("jsonl")}},
                                         request, choose);
}

QString JsonExportService::buildJsonLines(const ExportRequest &request)
{
    DocumentOutput out;
    write(out, request);
    return out.text();
}

QString JsonExportService::isoDate(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is taken off first and put back as text, so that hours and minutes both come out
    // positive: an offset of -12600 seconds gives 210 minutes, then 3 and 30, and is written as
    // -03:30. The offset is the one valid on that date, so summer time is followed; zero is
    // written as +00:00.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void JsonExportService::write(DocumentOutput &out, const ExportRequest &request)
{
    // Must stay first, since readers find the description of the export on the first line.
    writeLine(out, header(request));
    for (const Message &message : request.messages) {
        writeStrays(out, request, message, ExportExtras::Side::before);
        writeLine(out, messageObject(request, message));
        writeStrays(out, request, message, ExportExtras::Side::after);
    }
}
