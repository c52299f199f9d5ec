#pragma once

#include "message_library.h"
#include "models/conversation_matches.h"
#include "models/search_filter.h"
#include "search_matches_model.h"
#include "services/index/attachment_search.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// Where the search reads attachment texts from: the attachment index, or a fake.
struct AttachmentFinder {
    std::function<QFuture<AttachmentSearchReadiness>()> readiness;
    std::function<QFuture<QList<AttachmentFileMatch>>(const SearchQuery &query)> find;

    static AttachmentFinder over(const AttachmentSearch &search);
};

// The sidebar search: the query, its filters and the "Has attachments" switch, the
// message and attachment hits merged by conversation, and the conversations the
// date range and the switch leave visible. Hits and isSearching always describe the
// current query: the answers of superseded searches are dropped. UI thread.
class SearchProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(QVariantList filters READ filterList NOTIFY changed)
    Q_PROPERTY(QString scopeHandleId READ scopeHandleIdText NOTIFY changed)
    Q_PROPERTY(QVariant dateRangeFilter READ dateRangeFilterValue NOTIFY changed)
    Q_PROPERTY(bool hasAttachments READ hasAttachments NOTIFY changed)
    Q_PROPERTY(QVariant readiness READ readinessValue NOTIFY changed)
    Q_PROPERTY(bool resultsCapped READ resultsCapped NOTIFY changed)
    Q_PROPERTY(QVariant openedResultRowId READ openedResultRowIdValue NOTIFY changed)
    Q_PROPERTY(SearchMatchesModel *matches READ matchesModel CONSTANT)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY changed)
public:
    static constexpr int kResultCap = 200;
    static constexpr int kMinimumQueryLength = 2;

    // Without attachments the search finds message texts only.
    SearchProvider(std::shared_ptr<const MessageLibrary> library, std::optional<AttachmentFinder> attachments,
                   QObject *parent = nullptr);

    // Finishes when this search has finished or was superseded.
    Q_INVOKABLE QFuture<void> search(const QString &text);
    Q_INVOKABLE QFuture<void> setHasAttachments(bool flag);
    Q_INVOKABLE QFuture<void> addFilter(const SearchFilter &filter);
    Q_INVOKABLE QFuture<void> removeFilter(const SearchFilter &filter);
    Q_INVOKABLE QFuture<void> clearFilters();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void markResultOpened(qint64 messageRowId);

    // The conversation's hits as {date, messageRowId}, newest first or oldest first.
    Q_INVOKABLE QVariantList matchesIn(const QString &conversationKey, bool newestFirst) const;
    // Whether the date range and the attachment switch leave the conversation visible.
    Q_INVOKABLE bool showsConversation(const QString &conversationKey) const;

    Q_INVOKABLE SearchFilter personFilter(const QString &handleId, const QString &displayName) const;
    Q_INVOKABLE SearchFilter conversationFilter(const QString &handleId, const QString &displayName) const;
    Q_INVOKABLE SearchFilter dateRangeFilter(const QDate &start, const QDate &end) const;

    const QString &query() const { return m_query; }
    bool isSearching() const { return m_isSearching; }
    const QList<SearchResult> &results() const { return m_results; }
    const QList<AttachmentSearchResult> &attachmentResults() const { return m_attachmentResults; }
    const std::optional<AttachmentSearchReadiness> &readiness() const { return m_readiness; }
    const SearchFilterSet &filters() const { return m_filters; }
    bool hasAttachments() const { return m_hasAttachments; }
    const std::optional<QSet<QString>> &conversationsInRange() const { return m_conversationsInRange; }
    const std::optional<QSet<QString>> &conversationsWithAttachments() const
    {
        return m_conversationsWithAttachments;
    }
    const std::optional<qint64> &openedResultRowId() const { return m_openedResultRowId; }
    const QList<ConversationMatches> &conversationMatches() const { return m_matches.matches(); }
    bool resultsCapped() const { return m_results.size() >= kResultCap; }

    QVariantList filterList() const;
    QString scopeHandleIdText() const { return m_filters.scopeHandleId().value_or(QString()); }
    QVariant dateRangeFilterValue() const;
    QVariant readinessValue() const;
    QVariant openedResultRowIdValue() const;
    SearchMatchesModel *matchesModel() { return &m_matches; }
    int matchCount() const { return m_matches.rowCount(); }

signals:
    void changed();

private:
    struct AttachmentAnswer {
        QList<AttachmentSearchResult> results;
        std::optional<AttachmentSearchReadiness> readiness;
    };

    LibrarySearchScope scope() const;
    QFuture<AttachmentAnswer> searchAttachments(const SearchQuery &query, const LibrarySearchScope &scope,
                                                quint64 generation);
    QFuture<void> refreshThenSearch(bool refreshRange);
    QFuture<void> refreshConversationsInRange();
    QFuture<void> refreshConversationsWithAttachments();
    void publishHits(QList<SearchResult> results, AttachmentAnswer attachments);

    std::shared_ptr<const MessageLibrary> m_library;
    std::optional<AttachmentFinder> m_attachments;
    QString m_query;
    bool m_isSearching = false;
    QList<SearchResult> m_results;
    QList<AttachmentSearchResult> m_attachmentResults;
    std::optional<AttachmentSearchReadiness> m_readiness;
    SearchFilterSet m_filters;
    bool m_hasAttachments = false;
    std::optional<QSet<QString>> m_conversationsInRange;
    std::optional<QSet<QString>> m_conversationsWithAttachments;
    std::optional<qint64> m_openedResultRowId;
    SearchMatchesModel m_matches;
    quint64 m_searchGeneration = 0; // a newer search makes older answers stale
    // Each refresh has its own count, so one never discards the other's answer.
    quint64 m_refreshGeneration = 0; // a newer filter change searches again by itself
    quint64 m_rangeGeneration = 0;
    quint64 m_attachmentGeneration = 0;
};
