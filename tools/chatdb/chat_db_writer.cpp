#include "chatdb/chat_db_writer.h"

#include "chatdb/chat_db_schema.h"

#include <QUuid>

#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

namespace chatdb {

namespace {

void bindText(SQLite::Statement &statement, int index, const std::optional<QString> &text)
{
    if (text)
        statement.bind(index, text->toStdString());
    else
        statement.bind(index);
}

void bindBlob(SQLite::Statement &statement, int index, const std::optional<QByteArray> &bytes)
{
    if (bytes)
        statement.bind(index, bytes->constData(), int(bytes->size()));
    else
        statement.bind(index);
}

void bindInteger(SQLite::Statement &statement, int index, const std::optional<qint64> &value)
{
    if (value)
        statement.bind(index, static_cast<int64_t>(*value));
    else
        statement.bind(index);
}

void run(SQLite::Statement &statement)
{
    statement.exec();
    statement.reset();
    statement.clearBindings();
}

// Opens the database; a new file gets the tables, and the indexes unless deferred.
// Answers whether indexes are still to be made.
bool prepareSchema(SQLite::Database &db, bool fresh, bool deferIndexes)
{
    if (!fresh)
        return false;
    SQLite::Transaction transaction(db);
    createChatDbTables(db);
    if (!deferIndexes)
        createChatDbIndexes(db);
    transaction.commit();
    return deferIndexes;
}

} // namespace

ChatDbWriter::ChatDbWriter(const QString &path, bool deferIndexes)
    : db_(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE),
      indexesPending_(prepareSchema(db_, db_.tableExists("message") == false, deferIndexes)),
      insertHandle_(db_, "INSERT INTO handle (id, country, service, uncanonicalized_id, "
                         "person_centric_id) VALUES (?, ?, ?, ?, NULL)"),
      insertChat_(db_, "INSERT INTO chat (guid, style, state, account_id, chat_identifier, "
                       "service_name, room_name, account_login, display_name, group_id, "
                       "successful_query) VALUES (?, ?, 3, ?, ?, ?, ?, ?, ?, ?, 1)"),
      insertChatHandle_(db_, "INSERT INTO chat_handle_join (chat_id, handle_id) VALUES (?, ?)"),
      insertMessage_(db_, "INSERT INTO message (guid, text, handle_id, attributedBody, version, "
                          "type, service, account, account_guid, date, date_read, date_delivered, "
                          "is_delivered, is_finished, is_from_me, is_read, is_sent, "
                          "cache_has_attachments, is_audio_message, balloon_bundle_id, "
                          "payload_data, message_summary_info, date_retracted, date_edited, "
                          "destination_caller_id, part_count, is_played, associated_message_guid, "
                          "associated_message_type, item_type, group_action_type, other_handle, "
                          "group_title, share_status, expressive_send_style_id, thread_originator_guid, "
                          "thread_originator_part, reply_to_guid, associated_message_emoji) VALUES (?, ?, ?, ?, 10, 0, ?, ?, "
                          "?, ?, ?, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, "
                          "?, ?, ?, ?, ?)"),
      insertChatMessage_(db_, "INSERT INTO chat_message_join (chat_id, message_id, message_date) "
                              "SELECT ?, ROWID, COALESCE(date, 0) FROM message WHERE ROWID = ?"),
      insertAttachment_(db_, "INSERT INTO attachment (guid, original_guid, created_date, "
                             "start_date, filename, uti, mime_type, transfer_state, is_outgoing, "
                             "transfer_name, total_bytes, is_sticker) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?)"),
      insertMessageAttachment_(db_, "INSERT INTO message_attachment_join (message_id, attachment_id) "
                                    "VALUES (?, ?)")
{
}

qint64 ChatDbWriter::addHandle(const HandleRow &row)
{
    insertHandle_.bind(1, row.id.toStdString());
    insertHandle_.bind(2, row.country.toStdString());
    insertHandle_.bind(3, row.service.toStdString());
    bindText(insertHandle_, 4, row.uncanonicalizedId);
    run(insertHandle_);
    return db_.getLastInsertRowid();
}

qint64 ChatDbWriter::addChat(const ChatRow &row)
{
    const bool group = row.style == 43;
    const QString guid =
        row.guid.isEmpty()
            ? row.service + (group ? QStringLiteral(";+;") : QStringLiteral(";-;")) + row.identifier
            : row.guid;
    insertChat_.bind(1, guid.toStdString());
    insertChat_.bind(2, row.style);
    insertChat_.bind(3, stableGuid("account", 0).toStdString());
    insertChat_.bind(4, row.identifier.toStdString());
    insertChat_.bind(5, row.service.toStdString());
    bindText(insertChat_, 6, group ? std::optional<QString>(row.identifier) : std::nullopt);
    insertChat_.bind(7, "E:owner@example.com");
    bindText(insertChat_, 8, row.displayName);
    insertChat_.bind(9, stableGuid(QStringLiteral("group:") + row.identifier).toStdString());
    run(insertChat_);
    return db_.getLastInsertRowid();
}

void ChatDbWriter::addChatMember(qint64 chatId, qint64 handleId)
{
    insertChatHandle_.bind(1, static_cast<int64_t>(chatId));
    insertChatHandle_.bind(2, static_cast<int64_t>(handleId));
    run(insertChatHandle_);
}

qint64 ChatDbWriter::addMessage(const MessageRow &row)
{
    ++messagesWritten_;
    const QString guid = row.guid.isEmpty() ? stableGuid("message", messagesWritten_) : row.guid;
    SQLite::Statement &s = insertMessage_;
    s.bind(1, guid.toStdString());
    bindText(s, 2, row.text);
    s.bind(3, static_cast<int64_t>(row.handleId));
    bindBlob(s, 4, row.attributedBody);
    s.bind(5, row.service.toStdString());
    s.bind(6, row.account.toStdString());
    s.bind(7, stableGuid("account", 0).toStdString());
    bindInteger(s, 8, row.date);
    bindInteger(s, 9, row.dateRead);
    bindInteger(s, 10, row.dateDelivered);
    s.bind(11, row.isFromMe ? 1 : 0);
    s.bind(12, row.isFromMe ? 0 : 1);
    s.bind(13, row.isFromMe ? 1 : 0);
    s.bind(14, row.hasAttachments ? 1 : 0);
    s.bind(15, row.isAudioMessage ? 1 : 0);
    bindText(s, 16, row.balloonBundleId);
    bindBlob(s, 17, row.payloadData);
    bindBlob(s, 18, row.summaryInfo);
    bindInteger(s, 19, row.dateRetracted);
    bindInteger(s, 20, row.dateEdited);
    s.bind(21, row.account.mid(2).toStdString());
    s.bind(22, row.isPlayed ? 1 : 0);
    bindText(s, 23, row.associatedMessageGuid);
    s.bind(24, row.associatedMessageType);
    s.bind(25, row.itemType);
    s.bind(26, row.groupActionType);
    s.bind(27, static_cast<int64_t>(row.otherHandle));
    bindText(s, 28, row.groupTitle);
    s.bind(29, row.shareStatus);
    bindText(s, 30, row.expressiveSendStyleId);
    bindText(s, 31, row.threadOriginatorGuid);
    bindText(s, 32, row.threadOriginatorPart);
    bindText(s, 33, row.replyToGuid);
    bindText(s, 34, row.associatedMessageEmoji);
    run(s);
    const qint64 id = db_.getLastInsertRowid();

    for (qint64 chat : row.chats)
        addMessageToChat(chat, id);
    return id;
}

void ChatDbWriter::addMessageToChat(qint64 chatId, qint64 messageId)
{
    insertChatMessage_.bind(1, static_cast<int64_t>(chatId));
    insertChatMessage_.bind(2, static_cast<int64_t>(messageId));
    run(insertChatMessage_);
}

qint64 ChatDbWriter::addAttachment(const AttachmentRow &row)
{
    ++attachmentsWritten_;
    const QString guid = row.guid.isEmpty() ? stableGuid("attachment", attachmentsWritten_) : row.guid;
    SQLite::Statement &s = insertAttachment_;
    s.bind(1, guid.toStdString());
    s.bind(2, guid.toStdString());
    s.bind(3, static_cast<int64_t>(row.createdDate));
    s.bind(4, static_cast<int64_t>(row.createdDate));
    bindText(s, 5, row.filename);
    bindText(s, 6, row.uti);
    bindText(s, 7, row.mimeType);
    s.bind(8, row.transferState);
    s.bind(9, row.isOutgoing ? 1 : 0);
    bindText(s, 10, row.transferName);
    s.bind(11, static_cast<int64_t>(row.totalBytes));
    s.bind(12, row.isSticker ? 1 : 0);
    run(s);
    return db_.getLastInsertRowid();
}

void ChatDbWriter::attach(qint64 messageId, qint64 attachmentId)
{
    insertMessageAttachment_.bind(1, static_cast<int64_t>(messageId));
    insertMessageAttachment_.bind(2, static_cast<int64_t>(attachmentId));
    run(insertMessageAttachment_);
}

void ChatDbWriter::finish()
{
    if (!indexesPending_)
        return;
    createChatDbIndexes(db_);
    indexesPending_ = false;
}

void ChatDbWriter::beginBulkLoad()
{
    db_.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
}

void ChatDbWriter::switchToWal(bool keepNewRowsInWal)
{
    db_.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    if (!keepNewRowsInWal)
        return;
    db_.exec("PRAGMA wal_autocheckpoint = 0;");
    sqlite3_db_config(db_.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

QString ChatDbWriter::stableGuid(const char *kind, qint64 n)
{
    return stableGuid(QString::fromLatin1(kind) + QString::number(n));
}

QString ChatDbWriter::stableGuid(const QString &key)
{
    static const QUuid space(QStringLiteral("{5c0d7a8e-2f4b-4e61-9a53-8d1b7f0c2e94}"));
    return QUuid::createUuidV5(space, key).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace chatdb
