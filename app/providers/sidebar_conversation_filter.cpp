#include "sidebar_conversation_filter.h"

#include "conversation_list_model.h"
#include "search_provider.h"

SidebarConversationFilter::SidebarConversationFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &SidebarConversationFilter::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &SidebarConversationFilter::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SidebarConversationFilter::countChanged);
}

void SidebarConversationFilter::setSearch(SearchProvider *search)
{
    if (m_search == search)
        return;
    disconnect(m_searchChanges);
    m_search = search;
    if (search)
        m_searchChanges = connect(search, &SearchProvider::changed, this, [this] { invalidateRowsFilter(); });
    invalidateRowsFilter();
    emit searchChanged();
}

void SidebarConversationFilter::setByDateRange(bool byDateRange)
{
    if (m_byDateRange == byDateRange)
        return;
    m_byDateRange = byDateRange;
    invalidateRowsFilter();
    emit byDateRangeChanged();
}

bool SidebarConversationFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_search)
        return true;
    const QString key =
        sourceModel()->index(sourceRow, 0, sourceParent).data(ConversationListModel::HandleIdRole).toString();
    const auto scope = m_search->filters().scopeHandleId();
    if (scope && *scope != key)
        return false;
    const auto &inRange = m_search->conversationsInRange();
    if (m_byDateRange && inRange && !inRange->contains(key))
        return false;
    const auto &withAttachments = m_search->conversationsWithAttachments();
    return !withAttachments || withAttachments->contains(key);
}
