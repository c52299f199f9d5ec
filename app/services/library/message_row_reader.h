#pragma once

#include "models/message.h"
#include "services/library/attachment_details.h"
#include "services/library/handle_addresses.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QHash>
#include <QSet>

#include <optional>

// Reads one full message row at a time and decodes it: text (from the attributed body
// when the text column is blank), attachment details, dates and edit history, and what
// makes it more than a text: a group event, an app's card, an effect, a voice message,
// the message it replies to (its guid only: ReplyQuotes finds the rest). In a group
// conversation the sender is named by the members map (handle row id → address).
class MessageRowReader {
public:
    MessageRowReader(SQLite::Database &db, std::optional<QString> messagesFolder,
                     QHash<qint64, QString> members = {});

    // Only these messages have attachments: the others are not looked up. For reading
    // many rows, where one pass over the join beats a lookup per message.
    void setMessagesWithAttachments(QSet<qint64> messages);

    // Absent when the library has no such row.
    std::optional<Message> read(qint64 rowid);

    // The columns a row is decoded from, in this order, unqualified (table "message").
    static constexpr const char *kColumns =
        "ROWID, date, is_from_me, text, attributedBody, handle_id, date_edited, date_retracted, "
        "message_summary_info, guid, service, item_type, group_action_type, other_handle, group_title, "
        "share_status, balloon_bundle_id, payload_data, expressive_send_style_id, is_audio_message, is_played, "
        "thread_originator_guid";

    // The text column unless it is blank; then the attributed body's text when there is
    // a body (copied out only then: most rows have their text). Not yet cleaned.
    static std::optional<QString> storedText(const SQLite::Column &textColumn, const SQLite::Column &bodyColumn);

    // The message of the statement's current row, which selects kColumns first.
    Message decode(const SQLite::Statement &row);

private:
    SQLite::Statement statement_;
    void decodeKind(const SQLite::Statement &row, Message &message);

    AttachmentDetailsReader attachments_;
    HandleAddresses handles_;
    QHash<qint64, QString> members_;
    std::optional<QSet<qint64>> withAttachments_;
};
