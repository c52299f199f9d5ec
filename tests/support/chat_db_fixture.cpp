/*
 * Builds small Messages libraries in a temporary folder for tests. MessageSpec gathers one message
 * row through chained setters that change it in place, and ChatDbFixture passes the finished row
 * to its ChatDbWriter. Rows refer to one another by the ids the add functions return, so handles
 * and chats are normally added before the messages that name them. Calls in a chain take effect in
 * the order written, and some read what earlier ones set. The writer lives from successful
 * construction until close(), and everything that touches the database needs it.
 */
#include "support/chat_db_fixture.h"

#include "chatdb/attachment_location.h"
#include "chatdb/library_layout.h"
#include "chatdb/plist_builder.h"
#include "chatdb/typedstream_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

MessageSpec &MessageSpec::text(const QString &text)
{
    row_.text = text;
    row_.attributedBody = chatdb::attributedBody(text);
    return *this;
}

MessageSpec &MessageSpec::textOnly(const QString &text)
{
    row_.text = text;
    row_.attributedBody.reset();
    return *this;
}

MessageSpec &MessageSpec::bodyOnly(const QString &text)
{
    row_.text.reset();
    row_.attributedBody = chatdb::attributedBody(text);
    return *this;
}

// Leaves the attributed body as it is, unlike text() and textOnly(), so a test can make the two
// columns disagree.
MessageSpec &MessageSpec::rawText(const std::optional<QString> &text)
{
    row_.text = text;
    return *this;
}

MessageSpec &MessageSpec::rawBody(const std::optional<QByteArray> &bytes)
{
    row_.attributedBody = bytes;
    return *this;
}

// Sets the handle and the direction together, as fromMe() does, so the later of the two calls in a
// chain wins completely.
MessageSpec &MessageSpec::from(qint64 handle)
{
    row_.handleId = handle;
    row_.isFromMe = false;
    return *this;
}

MessageSpec &MessageSpec::fromMe()
{
    row_.handleId = 0;
    row_.isFromMe = true;
    return *this;
}

MessageSpec &MessageSpec::at(chatdb::AppleNanos date)
{
    row_.date = date;
    return *this;
}

MessageSpec &MessageSpec::at(const QDateTime &date)
{
    return at(appleNanos(date));
}

// Appends, so calling it twice places one message in two chats.
MessageSpec &MessageSpec::inChat(qint64 chat)
{
    row_.chats.append(chat);
    return *this;
}

// Call it after at() and the text setters. Versions are dated 30 seconds apart from the message's
// own date: sent at 5 s, three versions get 5, 35 and 65. Without a date they count from 0. The
// edit date comes from the argument alone and is not derived from those times.
MessageSpec &MessageSpec::edited(const QStringList &versions, chatdb::AppleNanos when)
{
    QList<chatdb::EditVersion> history;
    const double sent = double(row_.date.value_or(0)) / 1e9;
    for (qsizetype i = 0; i < versions.size(); ++i)
        history.append(
            {sent + 30.0 * double(i), versions.at(i), chatdb::ChatDbWriter::stableGuid("edit", i)});
    row_.summaryInfo = chatdb::editedSummaryInfo(history);
    row_.dateEdited = when;
    if (!versions.isEmpty()) {
        // A message made with bodyOnly() keeps its NULL text column; only its attributed body
        // moves to the last version.
        if (row_.text)
            row_.text = versions.last();
        row_.attributedBody = chatdb::attributedBody(versions.last());
    }
    return *this;
}

MessageSpec &MessageSpec::unsent(chatdb::AppleNanos when, bool keepText)
{
    // The text's length goes into the summary, so this must run before the text is dropped below.
    // "hi" gives 2; a message without a text column gives 0.
    row_.summaryInfo = chatdb::unsentSummaryInfo(row_.text.value_or(QString()).size());
    row_.dateRetracted = when;
    if (!keepText) {
        row_.text.reset();
        row_.attributedBody.reset();
    }
    return *this;
}

MessageSpec &MessageSpec::summaryInfo(const std::optional<QByteArray> &bytes)
{
    row_.summaryInfo = bytes;
    return *this;
}

MessageSpec &MessageSpec::dateEdited(const std::optional<chatdb::AppleNanos> &date)
{
    row_.dateEdited = date;
    return *this;
}

MessageSpec &MessageSpec::dateRetracted(const std::optional<chatdb::AppleNanos> &date)
{
    row_.dateRetracted = date;
    return *this;
}

MessageSpec &MessageSpec::sharedLink(const QByteArray &payload)
{
    row_.balloonBundleId = QStringLiteral("com.apple.messages.URLBalloonProvider");
    row_.payloadData = payload;
    return *this;
}

MessageSpec &MessageSpec::service(const QString &service)
{
    row_.service = service;
    return *this;
}

// Runs the change at once on the row built so far, so setters later in the chain can still
// overwrite it.
MessageSpec &MessageSpec::with(const std::function<void(chatdb::MessageRow &)> &change)
{
    change(row_);
    return *this;
}

// The folder has to exist before the database is created in it. If either step fails the writer
// stays null, which isValid() reports, and no rows may be added.
ChatDbFixture::ChatDbFixture(QString messagesFolderBelowRoot)
    : messagesFolderBelowRoot_(std::move(messagesFolderBelowRoot))
{
    if (!dir_.isValid() || !QDir().mkpath(messagesFolder()))
        return;
    writer_ = std::make_unique<chatdb::ChatDbWriter>(databasePath());
    // A throwaway library needs no syncs; they would make every row cost a disk flush.
    writer_->database().exec("PRAGMA synchronous = OFF");
}

// The writer is declared after the temporary folder and is therefore destroyed first, closing the
// database before its files are removed.
ChatDbFixture::~ChatDbFixture() = default;

QString ChatDbFixture::root() const
{
    return dir_.path();
}

QString ChatDbFixture::databasePath() const
{
    return messagesFolder() + QStringLiteral("/chat.db");
}

QString ChatDbFixture::messagesFolder() const
{
    return root() + QLatin1Char('/') + messagesFolderBelowRoot_;
}

QString ChatDbFixture::addressBookFolder() const
{
    return chatdb::LibraryLayout{root()}.addressBookFolder();
}

qint64 ChatDbFixture::addHandle(const QString &id, const QString &service)
{
    return writer_->addHandle({id, service, QStringLiteral("us"), id});
}

// The identifier's prefix alone decides the style: "chat42" is written with 43 and "+15550100"
// with 45, however many members are given.
qint64 ChatDbFixture::addChat(const QString &identifier, const QList<qint64> &members,
                              const std::optional<QString> &displayName, const QString &service)
{
    const bool group = identifier.startsWith(QStringLiteral("chat"));
    const qint64 chat = writer_->addChat({identifier, service, displayName, group ? 43 : 45, QString()});
    for (qint64 member : members)
        writer_->addChatMember(chat, member);
    return chat;
}

void ChatDbFixture::addChatMember(qint64 chat, qint64 handle)
{
    writer_->addChatMember(chat, handle);
}

qint64 ChatDbFixture::addMessage(const MessageSpec &message)
{
    return writer_->addMessage(message.row());
}

void ChatDbFixture::addMessageToChat(qint64 chat, qint64 message)
{
    writer_->addMessageToChat(chat, message);
}

// The counter gives each attachment of a fixture its own guid, from which its location is worked
// out together with the file name. The row is written whether or not a file is.
AddedAttachment ChatDbFixture::addAttachment(qint64 message, const AttachmentSpec &attachment)
{
    const QString guid = chatdb::ChatDbWriter::stableGuid("fixture-attachment", ++attachments_);
    const chatdb::AttachmentLocation location = chatdb::attachmentLocation(guid, attachment.fileName);
    const QString path = messagesFolder() + QLatin1Char('/') + location.relativePath;
    // Present but empty contents still create an empty file; absent contents create none, and the
    // row then records 0 bytes.
    if (attachment.contents && QDir().mkpath(QFileInfo(path).absolutePath())) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(*attachment.contents);
    }
    chatdb::AttachmentRow row;
    row.guid = guid;
    if (attachment.withFilename)
        row.filename = location.storedFilename;
    row.mimeType = attachment.mimeType;
    if (attachment.withTransferName)
        row.transferName = attachment.fileName;
    row.totalBytes = attachment.contents ? attachment.contents->size() : 0;
    const qint64 rowId = writer_->addAttachment(row);
    // An id of 0 or below leaves the attachment without a message; attach() can link it later.
    if (message > 0)
        writer_->attach(message, rowId);
    return {rowId, attachment.withFilename ? location.storedFilename : QString(), path};
}

void ChatDbFixture::attach(qint64 message, qint64 attachment)
{
    writer_->attach(message, attachment);
}

// Works without the writer, so address books can be added even after close(). A source "A1" puts
// the file in Sources/A1 below the address-book folder.
void ChatDbFixture::addAddressBook(const QList<chatdb::AddressCard> &cards, const QString &source)
{
    const QString folder =
        source.isEmpty() ? addressBookFolder() : addressBookFolder() + QStringLiteral("/Sources/") + source;
    QDir().mkpath(folder);
    chatdb::writeAddressBook(folder + QStringLiteral("/AddressBook-v22.abcddb"), cards);
}

void ChatDbFixture::useWal(bool keepNewRowsInWal)
{
    writer_->switchToWal(keepNewRowsInWal);
}

// Only the connection goes; the files stay until the fixture is destroyed. From here isValid() is
// false and database() must not be called.
void ChatDbFixture::close()
{
    writer_.reset();
}

// Works in milliseconds, so finer parts of a second do not exist in the result: 1.5 s after the
// library's epoch is 1500 ms, which becomes 1,500,000,000.
chatdb::AppleNanos appleNanos(const QDateTime &dateTime)
{
    return (dateTime.toMSecsSinceEpoch() - chatdb::kUnixToApple * 1000) * 1'000'000;
}
