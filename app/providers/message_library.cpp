#include "message_library.h"

QFuture<QList<Conversation>> DatabaseLibrary::getConversations() const
{
    return m_database.getConversations();
}

QFuture<QList<Message>> DatabaseLibrary::getMessages(const ConversationRange &range,
                                                     const MessagePageRequest &page,
                                                     const ContactLookupService *contacts) const
{
    return m_database.getMessages(range, page, contacts);
}

QFuture<QList<Message>> DatabaseLibrary::getAllMessages(const ConversationRange &range, bool newestFirst,
                                                        const ContactLookupService *contacts) const
{
    return m_database.getAllMessages(range, newestFirst, contacts);
}

QFuture<std::optional<qint64>> DatabaseLibrary::positionOfMessage(const ConversationRange &range,
                                                                  qint64 messageRowId, bool newestFirst) const
{
    return m_database.positionOfMessage(range, messageRowId, newestFirst);
}

std::optional<MessageTally> DatabaseLibrary::countMessages(const ConversationRange &range) const
{
    return m_database.countMessages(range);
}

QFuture<QList<SearchResult>> DatabaseLibrary::searchMessages(const SearchQuery &query,
                                                             const LibrarySearchScope &scope,
                                                             bool attachmentsOnly) const
{
    return m_database.searchMessages(query, scope, attachmentsOnly);
}

QFuture<QHash<qint64, SearchResult>>
DatabaseLibrary::messagesForAttachmentMatches(const QList<qint64> &rowIds,
                                              const LibrarySearchScope &scope) const
{
    return m_database.messagesForAttachmentMatches(rowIds, scope);
}

QFuture<QSet<QString>>
DatabaseLibrary::conversationIdsWithAttachments(const std::optional<QDateTime> &start,
                                                const std::optional<QDateTime> &end) const
{
    return m_database.conversationIdsWithAttachments(start, end);
}

QFuture<QSet<QString>> DatabaseLibrary::conversationIdsBetween(const QDateTime &start,
                                                               const QDateTime &end) const
{
    return m_database.conversationIdsBetween(start, end);
}
