#pragma once

#include "chatdb/address_book_writer.h"
#include "chatdb/chat_db_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// One message row, described in a few chained calls:
//   MessageSpec().text("hi").from(alice).at(date).inChat(chat)
// Texts set with text() or bodyOnly() are archived into attributedBody as Messages does.
class MessageSpec {
public:
    MessageSpec &text(const QString &text);     // text column and attributed body
    MessageSpec &textOnly(const QString &text); // text column, no attributed body
    MessageSpec &bodyOnly(const QString &text); // text NULL, only the attributed body
    MessageSpec &rawText(const std::optional<QString> &text);
    MessageSpec &rawBody(const std::optional<QByteArray> &bytes);
    MessageSpec &from(qint64 handle);         // received from a handle
    MessageSpec &fromMe();                    // the owner's: handle 0, is_from_me 1
    MessageSpec &at(chatdb::AppleNanos date); // NULL with std::nullopt
    MessageSpec &at(const QDateTime &date);
    MessageSpec &inChat(qint64 chat);
    // Edited: versions from the original to the current text (the current one becomes
    // the message's text), date_edited set.
    MessageSpec &edited(const QStringList &versions, chatdb::AppleNanos when);
    // Unsent: date_retracted set; text and body dropped unless keepText.
    MessageSpec &unsent(chatdb::AppleNanos when, bool keepText = false);
    MessageSpec &summaryInfo(const std::optional<QByteArray> &bytes);
    MessageSpec &dateEdited(const std::optional<chatdb::AppleNanos> &date);
    MessageSpec &dateRetracted(const std::optional<chatdb::AppleNanos> &date);
    MessageSpec &sharedLink(const QByteArray &payload); // a URL balloon with its archive
    MessageSpec &service(const QString &service);
    // Any other column: reactions, replies, group events, effects, app messages.
    MessageSpec &with(const std::function<void(chatdb::MessageRow &)> &change);

    const chatdb::MessageRow &row() const { return row_; }

private:
    chatdb::MessageRow row_;
};

// An attachment row and, when contents are given, its file under Attachments/.
struct AttachmentSpec {
    QString fileName; // the transfer name and the stored file's name
    std::optional<QString> mimeType;
    std::optional<QByteArray> contents; // absent: the file is missing on disk
    bool withTransferName = true;
    bool withFilename = true;
};

struct AddedAttachment {
    qint64 rowId = 0;
    QString storedFilename; // "~/Library/Messages/Attachments/…", empty without one
    QString path;           // where the file is (or would be) on disk
};

// An empty Messages library with the real schema in a temporary folder, to which a test
// adds exactly the rows it needs. The database is <root>/Library/Messages/chat.db unless
// another folder below the root is given (a copied library); attachment files go into
// the database's folder, where stored "~/Library/Messages/…" names point.
class ChatDbFixture {
public:
    explicit ChatDbFixture(QString messagesFolderBelowRoot = QStringLiteral("Library/Messages"));
    ~ChatDbFixture();

    bool isValid() const { return writer_ != nullptr; }
    QString root() const;
    QString databasePath() const;
    QString messagesFolder() const;
    QString addressBookFolder() const;
    SQLite::Database &database() { return writer_->database(); }

    qint64 addHandle(const QString &id, const QString &service = QStringLiteral("iMessage"));
    // Identifiers beginning with "chat" make group chats.
    qint64 addChat(const QString &identifier, const QList<qint64> &members = {},
                   const std::optional<QString> &displayName = std::nullopt,
                   const QString &service = QStringLiteral("iMessage"));
    void addChatMember(qint64 chat, qint64 handle);
    qint64 addMessage(const MessageSpec &message);
    void addMessageToChat(qint64 chat, qint64 message);
    AddedAttachment addAttachment(qint64 message, const AttachmentSpec &attachment);
    void attach(qint64 message, qint64 attachment);

    // An AddressBook-v22.abcddb in the address-book folder, or in Sources/<source>/.
    void addAddressBook(const QList<chatdb::AddressCard> &cards, const QString &source = QString());

    // Switches the library to WAL mode; with keepNewRowsInWal later rows stay in the
    // -wal file once close() runs, as in a library Messages is using.
    void useWal(bool keepNewRowsInWal);
    // Closes the fixture's own connection; nothing can be added afterwards.
    void close();

private:
    QTemporaryDir dir_;
    QString messagesFolderBelowRoot_;
    std::unique_ptr<chatdb::ChatDbWriter> writer_;
    int attachments_ = 0;
};

// Library nanoseconds of a date-time.
chatdb::AppleNanos appleNanos(const QDateTime &dateTime);
