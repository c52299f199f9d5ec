#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>

namespace chatdb {

// Library dates: nanoseconds since 2001-01-01 00:00:00 UTC.
using AppleNanos = qint64;
inline constexpr qint64 kUnixToApple = 978307200;

struct HandleRow {
    QString id;
    QString service = QStringLiteral("iMessage");
    QString country = QStringLiteral("us");
    std::optional<QString> uncanonicalizedId;
};

// style 45 is a one-to-one chat, 43 a group. An empty guid becomes
// "<service>;-;<identifier>" or "<service>;+;<identifier>" like Messages writes them.
struct ChatRow {
    QString identifier;
    QString service = QStringLiteral("iMessage");
    std::optional<QString> displayName;
    int style = 45;
    QString guid;
};

// Unset optionals are written as NULL. The dates edited / retracted are NULL or 0 in
// real libraries when not set; callers choose.
struct MessageRow {
    QString guid; // empty: the writer makes one
    std::optional<QString> text;
    std::optional<QByteArray> attributedBody;
    std::optional<QByteArray> summaryInfo;
    qint64 handleId = 0;
    bool isFromMe = false;
    std::optional<AppleNanos> date = 0;
    std::optional<AppleNanos> dateRead;
    std::optional<AppleNanos> dateDelivered;
    std::optional<AppleNanos> dateEdited = 0;
    std::optional<AppleNanos> dateRetracted = 0;
    QString service = QStringLiteral("iMessage");
    QString account = QStringLiteral("E:owner@example.com"); // the owner's own address
    std::optional<QString> balloonBundleId;
    std::optional<QByteArray> payloadData;
    bool hasAttachments = false;
    bool isAudioMessage = false;
    bool isPlayed = false;
    // A reaction, a sticker on a message or a poll vote: "p:N/GUID" or "bp:GUID".
    std::optional<QString> associatedMessageGuid;
    int associatedMessageType = 0;
    std::optional<QString> associatedMessageEmoji;
    // Group events: item_type with its action, the other person, the new name.
    int itemType = 0;
    int groupActionType = 0;
    qint64 otherHandle = 0;
    std::optional<QString> groupTitle;
    int shareStatus = 0;
    std::optional<QString> expressiveSendStyleId;
    std::optional<QString> threadOriginatorGuid;
    std::optional<QString> threadOriginatorPart;
    std::optional<QString> replyToGuid;
    QList<qint64> chats; // joined with message_date = date
};

struct AttachmentRow {
    QString guid; // empty: the writer makes one
    std::optional<QString> filename;
    std::optional<QString> mimeType;
    std::optional<QString> uti;
    std::optional<QString> transferName;
    qint64 totalBytes = 0;
    AppleNanos createdDate = 0;
    bool isOutgoing = false;
    int transferState = 5; // finished
    bool isSticker = false;
};

// Writes rows of a Messages library through prepared statements. Wrap large batches
// in a transaction of the caller's.
class ChatDbWriter {
public:
    // Creates the file with the full schema unless it exists. With deferIndexes the
    // indexes are left to finish(), for fast bulk writing.
    explicit ChatDbWriter(const QString &path, bool deferIndexes = false);

    SQLite::Database &database() { return db_; }

    qint64 addHandle(const HandleRow &row);
    qint64 addChat(const ChatRow &row);
    void addChatMember(qint64 chatId, qint64 handleId);
    qint64 addMessage(const MessageRow &row);
    // Joins an existing message to a chat, carrying its date into message_date.
    void addMessageToChat(qint64 chatId, qint64 messageId);
    qint64 addAttachment(const AttachmentRow &row);
    void attach(qint64 messageId, qint64 attachmentId);

    // Creates deferred indexes.
    void finish();

    // Fast writing of a new file: no rollback journal, no syncs.
    void beginBulkLoad();
    // Puts the library in WAL mode like a live one. With keepNewRowsInWal, rows written
    // afterwards stay in chat.db-wal after closing, as while Messages is running.
    void switchToWal(bool keepNewRowsInWal);

    // A stable GUID for the n-th row of a kind, so that output repeats exactly.
    static QString stableGuid(const char *kind, qint64 n);
    static QString stableGuid(const QString &key);

private:
    SQLite::Database db_;
    bool indexesPending_;
    qint64 messagesWritten_ = 0;
    qint64 attachmentsWritten_ = 0;
    SQLite::Statement insertHandle_;
    SQLite::Statement insertChat_;
    SQLite::Statement insertChatHandle_;
    SQLite::Statement insertMessage_;
    SQLite::Statement insertChatMessage_;
    SQLite::Statement insertAttachment_;
    SQLite::Statement insertMessageAttachment_;
};

} // namespace chatdb
