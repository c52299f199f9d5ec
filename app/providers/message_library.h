#pragma once

#include "services/library/database_service.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class ContactLookupService;

// The Messages library queries the state holders make. Production code forwards to
// DatabaseService; tests put slow or failing fakes in between to check ordering.
class MessageLibrary {
public:
    virtual ~MessageLibrary() = default;

    virtual QFuture<QList<Conversation>> getConversations() const = 0;
    virtual QFuture<QList<Message>> getMessages(const ConversationRange &range,
                                                const MessagePageRequest &page,
                                                const ContactLookupService *contacts) const = 0;
    // Every message of the range in export order, in one call.
    virtual QFuture<QList<Message>> getAllMessages(const ConversationRange &range, bool newestFirst,
                                                   const ContactLookupService *contacts) const = 0;
    virtual QFuture<std::optional<qint64>> positionOfMessage(const ConversationRange &range,
                                                             qint64 messageRowId, bool newestFirst) const = 0;
    // Synchronous; absent on any failure.
    virtual std::optional<MessageTally> countMessages(const ConversationRange &range) const = 0;

    virtual QFuture<QList<SearchResult>> searchMessages(const SearchQuery &query, const LibrarySearchScope &scope,
                                                        bool attachmentsOnly) const = 0;
    virtual QFuture<QHash<qint64, SearchResult>>
    messagesForAttachmentMatches(const QList<qint64> &rowIds, const LibrarySearchScope &scope) const = 0;
    virtual QFuture<QSet<QString>>
    conversationIdsWithAttachments(const std::optional<QDateTime> &start,
                                   const std::optional<QDateTime> &end) const = 0;
    virtual QFuture<QSet<QString>> conversationIdsBetween(const QDateTime &start,
                                                          const QDateTime &end) const = 0;
};

class DatabaseLibrary : public MessageLibrary {
public:
    explicit DatabaseLibrary(DatabaseService database) : m_database(std::move(database)) {}

    const DatabaseService &database() const { return m_database; }

    QFuture<QList<Conversation>> getConversations() const override;
    QFuture<QList<Message>> getMessages(const ConversationRange &range, const MessagePageRequest &page,
                                        const ContactLookupService *contacts) const override;
    QFuture<QList<Message>> getAllMessages(const ConversationRange &range, bool newestFirst,
                                           const ContactLookupService *contacts) const override;
    QFuture<std::optional<qint64>> positionOfMessage(const ConversationRange &range, qint64 messageRowId,
                                                     bool newestFirst) const override;
    std::optional<MessageTally> countMessages(const ConversationRange &range) const override;
    QFuture<QList<SearchResult>> searchMessages(const SearchQuery &query, const LibrarySearchScope &scope,
                                                bool attachmentsOnly) const override;
    QFuture<QHash<qint64, SearchResult>>
    messagesForAttachmentMatches(const QList<qint64> &rowIds, const LibrarySearchScope &scope) const override;
    QFuture<QSet<QString>> conversationIdsWithAttachments(const std::optional<QDateTime> &start,
                                                          const std::optional<QDateTime> &end) const override;
    QFuture<QSet<QString>> conversationIdsBetween(const QDateTime &start,
                                                  const QDateTime &end) const override;

private:
    DatabaseService m_database;
};
