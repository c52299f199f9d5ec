#include "search_provider.h"

#include "settled.h"

#include <QDebug>
#include <QTime>

namespace {

QDateTime startOfDay(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

std::optional<QDateTime> startOfDay(const std::optional<QDate> &date)
{
    return date ? std::optional<QDateTime>(startOfDay(*date)) : std::nullopt;
}

void warn(const char *what, const std::exception_ptr &error)
{
    qWarning().noquote() << "SearchProvider:" << what << CaughtError::text(error);
}

} // namespace

AttachmentFinder AttachmentFinder::over(const AttachmentSearch &search)
{
    return {[search] { return search.readiness(); },
            [search](const SearchQuery &query) { return search.find(query); }};
}

SearchProvider::SearchProvider(std::shared_ptr<const MessageLibrary> library,
                               std::optional<AttachmentFinder> attachments, QObject *parent)
    : QObject(parent), m_library(std::move(library)), m_attachments(std::move(attachments))
{
}

LibrarySearchScope SearchProvider::scope() const
{
    const auto scope = m_filters.scopeFilter();
    const auto range = m_filters.dateRange();
    return {.conversationKey = scope ? std::optional<QString>(scope->id()) : std::nullopt,
            .fromPerson = scope && scope->kind() == SearchFilterKind::fromPerson,
            .start = range ? startOfDay(range->start()) : std::nullopt,
            .end = range ? startOfDay(range->end()) : std::nullopt};
}

QFuture<void> SearchProvider::search(const QString &text)
{
    m_query = text;
    m_openedResultRowId.reset();
    const quint64 generation = ++m_searchGeneration;
    const QString trimmed = text.trimmed();
    if (trimmed.size() < kMinimumQueryLength) {
        m_isSearching = false;
        publishHits({}, {});
        return QtFuture::makeReadyFuture();
    }
    m_isSearching = true;
    emit changed();
    const LibrarySearchScope scope = this->scope();
    // Parsed once here; the library and the index take the parsed words and phrases.
    const SearchQuery query = SearchQuery::parse(trimmed);
    return whenSettled(m_library->searchMessages(query, scope, m_hasAttachments), this,
                       [this, query, scope, generation](const Settled<QList<SearchResult>> &found) {
                           if (generation != m_searchGeneration)
                               return QFuture<void>(QtFuture::makeReadyFuture());
                           if (!found.ok())
                               warn("search failed:", found.error);
                           const QList<SearchResult> results = found.value.value_or(QList<SearchResult>());
                           return thenOn(searchAttachments(query, scope, generation), this,
                                         [this, results, generation](const AttachmentAnswer &attachments) {
                                             if (generation != m_searchGeneration)
                                                 return;
                                             m_isSearching = false;
                                             publishHits(results, attachments);
                                         });
                       })
        .unwrap();
}

QFuture<SearchProvider::AttachmentAnswer>
SearchProvider::searchAttachments(const SearchQuery &query, const LibrarySearchScope &scope, quint64 generation)
{
    using Answer = QFuture<AttachmentAnswer>;
    if (!m_attachments)
        return QtFuture::makeReadyFuture(AttachmentAnswer{});
    const auto failed = [](const std::exception_ptr &error) {
        warn("attachment search failed:", error);
        return QtFuture::makeReadyFuture(AttachmentAnswer{});
    };
    const auto stale = [this, generation] { return generation != m_searchGeneration; };
    return whenSettled(
               m_attachments->readiness(), this,
               [this, query, scope, failed,
                stale](const Settled<AttachmentSearchReadiness> &readiness) -> Answer {
                   if (stale())
                       return QtFuture::makeReadyFuture(AttachmentAnswer{});
                   if (!readiness.ok())
                       return failed(readiness.error);
                   if (!readiness.value->ready)
                       return QtFuture::makeReadyFuture(AttachmentAnswer{{}, *readiness.value});
                   return whenSettled(
                              m_attachments->find(query), this,
                              [this, scope, failed,
                               stale](const Settled<QList<AttachmentFileMatch>> &files) -> Answer {
                                  if (stale())
                                      return QtFuture::makeReadyFuture(AttachmentAnswer{});
                                  if (!files.ok())
                                      return failed(files.error);
                                  if (files.value->isEmpty())
                                      return QtFuture::makeReadyFuture(AttachmentAnswer{});
                                  QList<qint64> messageRowIds;
                                  for (const AttachmentFileMatch &file : *files.value) {
                                      for (const AttachmentCopy &copy : file.copies)
                                          messageRowIds.append(copy.messageRowId);
                                  }
                                  return whenSettled(
                                      m_library->messagesForAttachmentMatches(messageRowIds, scope), this,
                                      [files = *files.value](
                                          const Settled<QHash<qint64, SearchResult>> &passing) {
                                          if (!passing.ok()) {
                                              warn("attachment search failed:", passing.error);
                                              return AttachmentAnswer{};
                                          }
                                          return AttachmentAnswer{
                                              AttachmentSearchResult::sentIn(files, *passing.value), {}};
                                      });
                              })
                       .unwrap();
               })
        .unwrap();
}

void SearchProvider::publishHits(QList<SearchResult> results, AttachmentAnswer attachments)
{
    m_results = std::move(results);
    m_attachmentResults = std::move(attachments.results);
    m_readiness = attachments.readiness;
    m_matches.setMatches(ConversationMatches::merge(m_results, m_attachmentResults), m_query);
    emit changed();
}

QFuture<void> SearchProvider::setHasAttachments(bool flag)
{
    if (flag == m_hasAttachments)
        return QtFuture::makeReadyFuture();
    m_hasAttachments = flag;
    emit changed();
    return refreshThenSearch(false);
}

QFuture<void> SearchProvider::addFilter(const SearchFilter &filter)
{
    m_filters = m_filters.add(filter);
    return refreshThenSearch(true);
}

QFuture<void> SearchProvider::removeFilter(const SearchFilter &filter)
{
    m_filters = m_filters.remove(filter);
    return refreshThenSearch(true);
}

QFuture<void> SearchProvider::clearFilters()
{
    m_filters = {};
    // With no range left the refresh drops the set, and any range answer still on its way.
    return refreshThenSearch(true);
}

QFuture<void> SearchProvider::refreshThenSearch(bool refreshRange)
{
    const quint64 generation = ++m_refreshGeneration;
    QFuture<void> inRange = refreshRange ? refreshConversationsInRange() : QtFuture::makeReadyFuture();
    return thenOn(inRange, this,
                  [this, generation] {
                      // A newer filter change refreshes and searches for itself.
                      if (generation != m_refreshGeneration)
                          return QFuture<void>(QtFuture::makeReadyFuture());
                      return thenOn(refreshConversationsWithAttachments(), this, [this, generation] {
                                 return generation == m_refreshGeneration ? search(m_query)
                                                                          : QtFuture::makeReadyFuture();
                             })
                          .unwrap();
                  })
        .unwrap();
}

QFuture<void> SearchProvider::refreshConversationsInRange()
{
    const quint64 generation = ++m_rangeGeneration;
    const auto range = m_filters.dateRange();
    if (!range || !range->start() || !range->end()) {
        m_conversationsInRange.reset();
        return QtFuture::makeReadyFuture();
    }
    return whenSettled(
        m_library->conversationIdsBetween(startOfDay(*range->start()), startOfDay(*range->end())), this,
        [this, generation](const Settled<QSet<QString>> &keys) {
            if (generation != m_rangeGeneration)
                return;
            if (!keys.ok())
                warn("conversations in range failed:", keys.error);
            m_conversationsInRange = keys.value;
            emit changed();
        });
}

QFuture<void> SearchProvider::refreshConversationsWithAttachments()
{
    const quint64 generation = ++m_attachmentGeneration;
    if (!m_hasAttachments) {
        m_conversationsWithAttachments.reset();
        return QtFuture::makeReadyFuture();
    }
    const auto range = m_filters.dateRange();
    return whenSettled(
        m_library->conversationIdsWithAttachments(range ? startOfDay(range->start()) : std::nullopt,
                                                  range ? startOfDay(range->end()) : std::nullopt),
        this, [this, generation](const Settled<QSet<QString>> &keys) {
            if (generation != m_attachmentGeneration)
                return;
            if (!keys.ok())
                warn("conversations with attachments failed:", keys.error);
            m_conversationsWithAttachments = keys.value;
            emit changed();
        });
}

void SearchProvider::clear()
{
    ++m_searchGeneration;
    ++m_refreshGeneration;
    ++m_rangeGeneration;
    ++m_attachmentGeneration;
    m_query.clear();
    m_filters = {};
    m_conversationsInRange.reset();
    m_hasAttachments = false;
    m_conversationsWithAttachments.reset();
    m_openedResultRowId.reset();
    m_isSearching = false;
    publishHits({}, {});
}

void SearchProvider::markResultOpened(qint64 messageRowId)
{
    if (m_openedResultRowId == messageRowId)
        return;
    m_openedResultRowId = messageRowId;
    emit changed();
}

QVariantList SearchProvider::matchesIn(const QString &conversationKey, bool newestFirst) const
{
    QVariantList places;
    for (const ConversationMatches &matches : conversationMatches()) {
        if (matches.key != conversationKey)
            continue;
        for (const SearchResult &hit : matches.hits) {
            const QVariantMap place{{QStringLiteral("date"), hit.date},
                                    {QStringLiteral("messageRowId"), hit.rowid}};
            if (newestFirst)
                places.append(place);
            else
                places.prepend(place);
        }
    }
    return places;
}

bool SearchProvider::showsConversation(const QString &conversationKey) const
{
    return (!m_conversationsInRange || m_conversationsInRange->contains(conversationKey)) &&
           (!m_conversationsWithAttachments || m_conversationsWithAttachments->contains(conversationKey));
}

SearchFilter SearchProvider::personFilter(const QString &handleId, const QString &displayName) const
{
    return SearchFilter::fromPerson(handleId, displayName);
}

SearchFilter SearchProvider::conversationFilter(const QString &handleId, const QString &displayName) const
{
    return SearchFilter::inConversation(handleId, displayName);
}

SearchFilter SearchProvider::dateRangeFilter(const QDate &start, const QDate &end) const
{
    return SearchFilter::dateRange(start, end);
}

QVariantList SearchProvider::filterList() const
{
    QVariantList filters;
    for (const SearchFilter &filter : m_filters.filters())
        filters.append(QVariant::fromValue(filter));
    return filters;
}

QVariant SearchProvider::dateRangeFilterValue() const
{
    const auto range = m_filters.dateRange();
    return range ? QVariant::fromValue(*range) : QVariant();
}

QVariant SearchProvider::readinessValue() const
{
    if (!m_readiness)
        return {};
    return QVariantMap{{QStringLiteral("done"), m_readiness->done},
                       {QStringLiteral("toRead"), m_readiness->toRead}};
}

QVariant SearchProvider::openedResultRowIdValue() const
{
    return m_openedResultRowId ? QVariant(*m_openedResultRowId) : QVariant();
}
