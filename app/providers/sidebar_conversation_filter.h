#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

class SearchProvider;

// The conversations the search's filters leave in the sidebar: only the scope's
// conversation when a scope is set, and only those in the date range's and the
// attachment switch's sets when these are present (the range only when asked).
// Follows the search as it changes. UI thread.
class SidebarConversationFilter : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchProvider *search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool byDateRange READ byDateRange WRITE setByDateRange NOTIFY byDateRangeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SidebarConversationFilter(QObject *parent = nullptr);

    SearchProvider *search() const { return m_search; }
    void setSearch(SearchProvider *search);
    bool byDateRange() const { return m_byDateRange; }
    void setByDateRange(bool byDateRange);
    int count() const { return rowCount(); }

signals:
    void searchChanged();
    void byDateRangeChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<SearchProvider> m_search;
    QMetaObject::Connection m_searchChanges;
    bool m_byDateRange = true;
};
