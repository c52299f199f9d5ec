/*
 * Turns a row of the message table into a Message, either by looking up a row id with read() or by
 * decoding the row a caller's own statement is on. decode() fills in text, attachments, dates and
 * edits, hands the same row to decodeKind() for what makes it an event, app card, voice message or
 * reply, and names the sender last. Columns are taken by number, so kColumns and the indexes used
 * here must change together.
 */
#include "services/library/message_row_reader.h"

#include "models/apple_timestamp.h"
#include "models/message_text.h"
#include "services/library/app_cards.h"
#include "services/library/attributed_body_parser.h"
#include "services/library/edit_history_parser.h"
#include "services/library/sql_values.h"

#include <algorithm>

namespace {

// Empty text counts as blank, as all_of holds for no characters.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

std::optional<QString> MessageRowReader::storedText(const SQLite::Column &textColumn,
                                                    const SQLite::Column &bodyColumn)
{
    std::optional<QString> text = LibrarySql::optionalText(textColumn);
    if (text && !isBlank(*text))
        return text;
    if (const auto body = LibrarySql::optionalBytes(bodyColumn))
        return AttributedBodyParser::extractText(*body);
    // Without a body, the blank or absent text is handed back as it was.
    return text;
}

MessageRowReader::MessageRowReader(SQLite::Database &db, std::optional<QString> messagesFolder,
                                   QHash<qint64, QString> members)
    : statement_(db, std::string("SELECT ") + kColumns + " FROM message WHERE ROWID = ?"),
      attachments_(db, std::move(messagesFolder)), handles_(db), members_(std::move(members))
{
}

void MessageRowReader::setMessagesWithAttachments(QSet<qint64> messages)
{
    withAttachments_ = std::move(messages);
}

std::optional<Message> MessageRowReader::read(qint64 rowid)
{
    // SQLite refuses new bindings on a statement that is still on a row, so the last read must be
    // reset first.
    statement_.reset();
    statement_.bind(1, static_cast<int64_t>(rowid));
    if (!statement_.executeStep())
        return std::nullopt;
    return decode(statement_);
}

Message MessageRowReader::decode(const SQLite::Statement &row)
{
    using namespace LibrarySql;
    Message message;
    message.rowid = row.getColumn(0).getInt64();
    message.date = AppleTimestamp::messageDate(optionalInt(row.getColumn(1)));
    message.isFromMe = optionalInt(row.getColumn(2)) == 1;
    message.text =
        MessageText::clean(storedText(row.getColumn(3), row.getColumn(4)));
    // An unset list means nothing is known about attachments, so each message is looked up; a set
    // but empty list skips them all.
    if (!withAttachments_ || withAttachments_->contains(message.rowid)) {
        const AttachmentDetails details = attachments_.of(message.rowid);
        message.attachmentInfo = details.description;
        message.attachmentPath = details.path;
        message.attachments = details.attachments;
    }
    message.handleRowId = optionalInt(row.getColumn(5)).value_or(0);
    message.dateEdited = AppleTimestamp::optionalDate(optionalInt(row.getColumn(6)));
    message.dateRetracted = AppleTimestamp::optionalDate(optionalInt(row.getColumn(7)));
    if (message.dateEdited) {
        if (const auto summary = optionalBytes(row.getColumn(8)))
            message.editHistory = EditHistoryParser::parse(*summary);
    }
    // This must follow the text, which an app message clears, and precede the sender, whose
    // fallback tests for a group event.
    decodeKind(row, message);
    if (const auto sender = members_.constFind(message.handleRowId); sender != members_.cend())
        message.senderName = *sender;
    else if (!message.isFromMe && message.handleRowId != 0 && message.kind == MessageKind::GroupEvent)
        // An event names who made it wherever it is shown, also someone who has since
        // left the group.
        message.senderName = handles_.of(message.handleRowId);
    return message;
}

// Works on a message whose text is already set. The app check comes after the event check and wins
// if a row meets both, leaving groupEvent filled but the kind AppMessage.
void MessageRowReader::decodeKind(const SQLite::Statement &row, Message &message)
{
    using namespace LibrarySql;
    message.guid = text(row.getColumn(9));
    message.service = optionalText(row.getColumn(10));
    if (const int itemType = int(optionalInt(row.getColumn(11)).value_or(0)); itemType != 0) {
        message.kind = MessageKind::GroupEvent;
        GroupEvent event{.itemType = itemType,
                         .actionType = int(optionalInt(row.getColumn(12)).value_or(0)),
                         .title = optionalText(row.getColumn(14)),
                         .shareStatus = int(optionalInt(row.getColumn(15)).value_or(0))};
        // 0 or NULL stands for no other person, so no handle is looked up.
        if (const qint64 other = optionalInt(row.getColumn(13)).value_or(0); other != 0)
            event.other = MessagePerson{.handle = handles_.of(other)};
        message.groupEvent = std::move(event);
    }
    if (const auto bundle = optionalText(row.getColumn(16)); AppCards::isAppMessage(bundle)) {
        message.kind = MessageKind::AppMessage;
        message.app = AppCards::read(*bundle, optionalBytes(row.getColumn(17)));
        message.text = std::nullopt; // only the object replacement character stands there
    }
    message.effect = optionalText(row.getColumn(18));
    if (message.effect && message.effect->isEmpty())
        message.effect = std::nullopt;
    // NULL is not equal to 1, so it reads as false here and for isPlayed.
    message.isVoice = optionalInt(row.getColumn(19)) == 1;
    message.isPlayed = optionalInt(row.getColumn(20)) == 1;
    if (const auto original = optionalText(row.getColumn(21)); original && !original->isEmpty())
        message.replyTo = ReplyQuote{.guid = *original};
}
