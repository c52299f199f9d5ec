#include "services/library/database_service.h"

#include "services/library/attachment_details.h"
#include "services/library/attachment_listing.h"
#include "services/library/contact_lookup_service.h"
#include "services/library/conversation_listing.h"
#include "services/library/fingerprint_reader.h"
#include "services/library/library_connection.h"
#include "services/library/library_readers.h"
#include "services/library/library_schema.h"
#include "services/library/library_search.h"
#include "services/library/message_paging.h"
#include "services/library/message_places.h"
#include "services/library/shared_link.h"
#include "services/library/unreadable_library.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUnreadable = QStringLiteral("The library cannot be read: permission denied.");

// Runs the work on a worker with a connection of its own; the connection is closed when
// the work returns or throws, and a throw becomes the future's exception.
template <typename Work> auto onWorker(const QString &dbPath, Work work)
{
    return QtConcurrent::run(LibraryReaders::pool(), [dbPath, work = std::move(work)] {
        const auto db = LibraryConnection::openLibrary(dbPath);
        return work(*db);
    });
}

// Group senders get their address as handle and the contact's name, or the address;
// so do the people who reacted, whose message is quoted, or who were added or removed.
// The list is copied only when a message changes.
QList<Message> nameSenders(QList<Message> messages, const ContactLookupService *contacts)
{
    const auto nameOf = [contacts](const QString &address) {
        return contacts ? contacts->nameForHandle(address).value_or(address) : address;
    };
    const auto name = [&nameOf](MessagePerson &person) {
        if (!person.isMe && !person.handle.isEmpty())
            person.name = nameOf(person.handle);
    };
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Message &read = messages.at(i);
        const bool hasPeople = !read.reactions.isEmpty() || !read.strayReactions.isEmpty() || read.replyTo ||
                               (read.groupEvent && read.groupEvent->other);
        if (!read.senderName && !hasPeople)
            continue;
        Message &message = messages[i];
        if (message.senderName) {
            const QString address = *message.senderName;
            message.senderHandle = address;
            message.senderName = nameOf(address);
        }
        for (MessageReaction &reaction : message.reactions)
            name(reaction.sender);
        for (MessageReaction &reaction : message.strayReactions)
            name(reaction.sender);
        if (message.replyTo)
            name(message.replyTo->sender);
        if (message.groupEvent && message.groupEvent->other)
            name(*message.groupEvent->other);
    }
    return messages;
}

// Names the group senders where the contact lookup lives. The application object
// outlives every future, so the continuation always runs.
QFuture<QList<Message>> namedSenders(QFuture<QList<Message>> loaded, const ContactLookupService *contacts)
{
    if (!contacts)
        return loaded.then([](QList<Message> messages) { return nameSenders(std::move(messages), nullptr); });
    return loaded.then(QCoreApplication::instance(),
                       [contacts = QPointer<const ContactLookupService>(contacts)](QList<Message> messages) {
                           return nameSenders(std::move(messages), contacts.data());
                       });
}

} // namespace

DatabaseService::DatabaseService(QString dbPath)
    : dbPath_(std::move(dbPath)), fingerprints_(std::make_shared<FingerprintReader>(dbPath_))
{
}

QString DatabaseService::defaultDbPath()
{
    return qEnvironmentVariable("HOME") + QStringLiteral("/Library/Messages/chat.db");
}

bool DatabaseService::testOpen() const
{
    return openProblem().isEmpty();
}

QString DatabaseService::openProblem() const
{
    struct stat status {};
    const QByteArray path = QFile::encodeName(dbPath_);
    if (::stat(path.constData(), &status) != 0)
        return errno == EACCES ? kUnreadable : QStringLiteral("There is no chat.db there.");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("There is no chat.db there.");
    if (::access(path.constData(), R_OK) != 0)
        return kUnreadable;
    try {
        LibraryConnection::openLibrary(dbPath_);
        return {};
    } catch (const UnreadableLibrary &error) {
        return QString::fromUtf8(error.what());
    } catch (const SQLite::Exception &error) {
        switch (error.getErrorCode()) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return QStringLiteral("This file is not an SQLite database, or it is encrypted or damaged.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral(
                "Another program is writing to the library; try again when it has finished.");
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN:
            return kUnreadable;
        default:
            return QStringLiteral("The library could not be opened: ") +
                   QString::fromUtf8(error.getErrorStr()) + QLatin1Char('.');
        }
    } catch (const std::exception &error) {
        return QStringLiteral("The library could not be opened: ") + QString::fromLocal8Bit(error.what()) +
               QLatin1Char('.');
    }
}

QFuture<QList<Conversation>> DatabaseService::getConversations() const
{
    return onWorker(dbPath_, [](SQLite::Database &db) { return ConversationListing::list(db); });
}

QFuture<QList<Message>> DatabaseService::getMessages(const ConversationRange &range,
                                                     const MessagePageRequest &page,
                                                     const ContactLookupService *contacts) const
{
    const auto messagesFolder = AttachmentPaths::messagesFolderOf(dbPath_);
    return namedSenders(onWorker(dbPath_,
                                 [range, page, messagesFolder](SQLite::Database &db) {
                                     return SharedLink::resolve(
                                         MessagePaging::page(db, range, page, messagesFolder));
                                 }),
                        contacts);
}

QFuture<QList<Message>> DatabaseService::getAllMessages(const ConversationRange &range, bool newestFirst,
                                                        const ContactLookupService *contacts) const
{
    const auto messagesFolder = AttachmentPaths::messagesFolderOf(dbPath_);
    return namedSenders(onWorker(dbPath_,
                                 [range, newestFirst, messagesFolder](SQLite::Database &db) {
                                     return SharedLink::resolve(
                                         MessagePaging::all(db, range, newestFirst, messagesFolder));
                                 }),
                        contacts);
}

QFuture<std::optional<qint64>> DatabaseService::positionOfMessage(const ConversationRange &range,
                                                                  qint64 messageRowId, bool newestFirst) const
{
    return onWorker(dbPath_, [range, messageRowId, newestFirst](SQLite::Database &db) {
        return MessagePaging::positionOf(db, range, messageRowId, newestFirst);
    });
}

QFuture<QHash<qint64, MessagePlace>> DatabaseService::placeMessages(const QList<qint64> &rowIds) const
{
    return onWorker(dbPath_, [rowIds](SQLite::Database &db) { return MessagePlaces::of(db, rowIds); });
}

std::optional<MessageTally> DatabaseService::countMessages(const ConversationRange &range) const
{
    try {
        const auto db = LibraryConnection::openLibrary(dbPath_);
        return MessagePaging::tally(*db, range);
    } catch (...) {
        return std::nullopt;
    }
}

QFuture<QList<SearchResult>> DatabaseService::searchMessages(const SearchQuery &query,
                                                             const LibrarySearchScope &scope,
                                                             bool attachmentsOnly) const
{
    return onWorker(dbPath_, [query, scope, attachmentsOnly](SQLite::Database &db) {
        return LibrarySearch::searchMessages(db, query, scope, attachmentsOnly);
    });
}

QFuture<QHash<qint64, SearchResult>>
DatabaseService::messagesForAttachmentMatches(const QList<qint64> &rowIds,
                                              const LibrarySearchScope &scope) const
{
    return onWorker(dbPath_, [rowIds, scope](SQLite::Database &db) {
        return LibrarySearch::messagesForAttachmentMatches(db, rowIds, scope);
    });
}

QFuture<QSet<QString>>
DatabaseService::conversationIdsWithAttachments(const std::optional<QDateTime> &start,
                                                const std::optional<QDateTime> &end) const
{
    return onWorker(dbPath_, [start, end](SQLite::Database &db) {
        return LibrarySearch::conversationIdsWithAttachments(db, start, end);
    });
}

QFuture<QSet<QString>> DatabaseService::conversationIdsBetween(const QDateTime &start,
                                                               const QDateTime &end) const
{
    return onWorker(dbPath_, [start, end](SQLite::Database &db) {
        return LibrarySearch::conversationIdsBetween(db, start, end);
    });
}

QFuture<QList<AttachmentRecord>> DatabaseService::listAttachments() const
{
    const auto messagesFolder = AttachmentPaths::messagesFolderOf(dbPath_);
    return onWorker(dbPath_, [messagesFolder](SQLite::Database &db) {
        return AttachmentListing::list(db, messagesFolder);
    });
}

QFuture<LibraryFingerprint> DatabaseService::libraryFingerprint() const
{
    return QtConcurrent::run([reader = fingerprints_] { return reader->read(); });
}
