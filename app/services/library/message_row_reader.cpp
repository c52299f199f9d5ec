#include "services/library/message_row_reader.h"

#include "models/apple_timestamp.h"
#include "models/message_text.h"
#include "services/library/attributed_body_parser.h"
#include "services/library/edit_history_parser.h"
#include "services/library/sql_values.h"

#include <algorithm>

namespace {

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// The text column unless it is blank; then the attributed body's text when there is a
// body. The body is copied out only then: most rows have their text.
std::optional<QString> messageText(const SQLite::Column &textColumn, const SQLite::Column &bodyColumn)
{
    std::optional<QString> text = LibrarySql::optionalText(textColumn);
    if (text && !isBlank(*text))
        return text;
    if (const auto body = LibrarySql::optionalBytes(bodyColumn))
        return AttributedBodyParser::extractText(*body);
    return text;
}

} // namespace

MessageRowReader::MessageRowReader(SQLite::Database &db, std::optional<QString> messagesFolder,
                                   QHash<qint64, QString> members)
    : statement_(db, std::string("SELECT ") + kColumns + " FROM message WHERE ROWID = ?"),
      attachments_(db, std::move(messagesFolder)), members_(std::move(members))
{
}

void MessageRowReader::setMessagesWithAttachments(QSet<qint64> messages)
{
    withAttachments_ = std::move(messages);
}

std::optional<Message> MessageRowReader::read(qint64 rowid)
{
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
        MessageText::clean(messageText(row.getColumn(3), row.getColumn(4)));
    if (!withAttachments_ || withAttachments_->contains(message.rowid)) {
        const AttachmentDetails details = attachments_.of(message.rowid);
        message.attachmentInfo = details.description;
        message.attachmentPath = details.path;
    }
    message.handleRowId = optionalInt(row.getColumn(5)).value_or(0);
    message.dateEdited = AppleTimestamp::optionalDate(optionalInt(row.getColumn(6)));
    message.dateRetracted = AppleTimestamp::optionalDate(optionalInt(row.getColumn(7)));
    if (message.dateEdited) {
        if (const auto summary = optionalBytes(row.getColumn(8)))
            message.editHistory = EditHistoryParser::parse(*summary);
    }
    if (const auto sender = members_.constFind(message.handleRowId); sender != members_.cend())
        message.senderName = *sender;
    return message;
}
