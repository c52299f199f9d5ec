#pragma once

#include "models/attachment_record.h"
#include "models/conversation.h"
#include "models/library_fingerprint.h"
#include "models/message.h"
#include "models/message_place.h"
#include "models/message_tally.h"
#include "models/search_query.h"
#include "models/search_result.h"
#include "services/library/library_requests.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class ContactLookupService;
class FingerprintReader;

// Read-only access to one Messages library database. Every asynchronous operation runs
// on a worker of the global thread pool with a read-only connection of its own, closed
// whether or not the work fails; database errors reach the caller as the future's
// exception. Results are plain records.
class DatabaseService {
public:
    explicit DatabaseService(QString dbPath);

    const QString &dbPath() const { return dbPath_; }

    // HOME + "/Library/Messages/chat.db".
    static QString defaultDbPath();

    // Whether the file exists and opens read-only as an SQLite database. Never throws;
    // runs on the calling thread and closes the connection at once.
    bool testOpen() const;
    // Why the library cannot be opened, one sentence for the user: not there, not
    // readable, not SQLite (or encrypted or damaged), not a Messages library, or held
    // by a writer beyond the busy wait; empty when it opens. Never throws.
    QString openProblem() const;

    // The sidebar's conversations, newest first.
    QFuture<QList<Conversation>> getConversations() const;

    // One page of a conversation in chronological order, with shared links resolved. In
    // a group, senders are named by the contact lookup (the address when it has none) on
    // the application's main thread, where the lookup lives.
    QFuture<QList<Message>> getMessages(const ConversationRange &range, const MessagePageRequest &page,
                                        const ContactLookupService *contacts) const;
    // Every message of the conversation and range in one pass, newest first or oldest
    // first, as the pages give them (shared links resolved, group senders named).
    QFuture<QList<Message>> getAllMessages(const ConversationRange &range, bool newestFirst,
                                           const ContactLookupService *contacts) const;
    QFuture<std::optional<qint64>> positionOfMessage(const ConversationRange &range, qint64 messageRowId,
                                                     bool newestFirst) const;
    QFuture<QHash<qint64, MessagePlace>> placeMessages(const QList<qint64> &rowIds) const;
    // Synchronous, on the calling thread (asked before an export); absent on any failure.
    std::optional<MessageTally> countMessages(const ConversationRange &range) const;

    QFuture<QList<SearchResult>> searchMessages(const SearchQuery &query, const LibrarySearchScope &scope,
                                                bool attachmentsOnly) const;
    QFuture<QHash<qint64, SearchResult>> messagesForAttachmentMatches(const QList<qint64> &rowIds,
                                                                      const LibrarySearchScope &scope) const;
    QFuture<QSet<QString>> conversationIdsWithAttachments(const std::optional<QDateTime> &start,
                                                          const std::optional<QDateTime> &end) const;
    QFuture<QSet<QString>> conversationIdsBetween(const QDateTime &start, const QDateTime &end) const;

    QFuture<QList<AttachmentRecord>> listAttachments() const;
    // Read again only when the database or its -wal file changed on disk.
    QFuture<LibraryFingerprint> libraryFingerprint() const;

private:
    QString dbPath_;
    std::shared_ptr<FingerprintReader> fingerprints_;
};
