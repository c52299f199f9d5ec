#include "conversation_matches.h"

#include <QSet>

#include <algorithm>

QList<AttachmentSearchResult> AttachmentSearchResult::sentIn(const QList<AttachmentFileMatch> &files,
                                                             const QHash<qint64, SearchResult> &passing)
{
    QList<AttachmentSearchResult> found;
    for (const AttachmentFileMatch &file : files) {
        QList<SearchResult> messages;
        QSet<qint64> taken;
        for (const AttachmentCopy &copy : file.copies) {
            const auto hit = passing.constFind(copy.messageRowId);
            if (hit == passing.cend() || taken.contains(copy.messageRowId))
                continue;
            taken.insert(copy.messageRowId);
            messages.append(*hit);
        }
        if (messages.isEmpty())
            continue;
        std::stable_sort(messages.begin(), messages.end(),
                         [](const SearchResult &a, const SearchResult &b) { return a.date > b.date; });
        found.append(AttachmentSearchResult{file, messages});
    }
    return found;
}

std::optional<AttachmentSearchResult> ConversationMatches::fileFor(qint64 messageRowId) const
{
    const auto file = files.constFind(messageRowId);
    return file == files.cend() ? std::nullopt : std::optional<AttachmentSearchResult>(*file);
}

bool ConversationMatches::newestFirst(const SearchResult &a, const SearchResult &b)
{
    if (a.date != b.date)
        return a.date > b.date;
    return a.rowid > b.rowid;
}

QList<ConversationMatches> ConversationMatches::merge(const QList<SearchResult> &results,
                                                      const QList<AttachmentSearchResult> &attachmentResults)
{
    QList<ConversationMatches> conversations;
    QHash<QString, qsizetype> positions; // key → index, in order of first insertion
    QList<QSet<qint64>> rowIds;
    const auto entryFor = [&](const QString &key) -> qsizetype {
        const auto known = positions.constFind(key);
        if (known != positions.cend())
            return *known;
        positions.insert(key, conversations.size());
        conversations.append(ConversationMatches{key, {}, {}});
        rowIds.append(QSet<qint64>());
        return conversations.size() - 1;
    };
    for (const SearchResult &hit : results) {
        const qsizetype at = entryFor(hit.conversationId);
        if (!rowIds[at].contains(hit.rowid)) {
            rowIds[at].insert(hit.rowid);
            conversations[at].hits.append(hit);
        }
    }
    for (const AttachmentSearchResult &file : attachmentResults) {
        for (const SearchResult &hit : file.messages) {
            const qsizetype at = entryFor(hit.conversationId);
            if (rowIds[at].contains(hit.rowid))
                continue;
            rowIds[at].insert(hit.rowid);
            conversations[at].hits.append(hit);
            conversations[at].files.insert(hit.rowid, file);
        }
    }
    for (ConversationMatches &conversation : conversations)
        std::sort(conversation.hits.begin(), conversation.hits.end(), newestFirst);
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const ConversationMatches &a, const ConversationMatches &b) {
                         return newestFirst(a.hits.first(), b.hits.first());
                     });
    return conversations;
}
