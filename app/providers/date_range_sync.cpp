#include "date_range_sync.h"

#include <QTimer>

void DateRangeSync::setSearch(SearchProvider *search)
{
    if (search == m_search)
        return;
    if (m_search)
        disconnect(m_search, nullptr, this, nullptr);
    m_search = search;
    if (search)
        connect(search, &SearchProvider::changed, this, &DateRangeSync::check);
    emit sourcesChanged();
    check();
}

void DateRangeSync::setMessages(MessageListProvider *messages)
{
    if (messages == m_messages)
        return;
    if (m_messages)
        disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    if (messages)
        connect(messages, &MessageListProvider::changed, this, &DateRangeSync::check);
    emit sourcesChanged();
    check();
}

bool DateRangeSync::inStep() const
{
    if (!m_search || !m_messages)
        return true;
    const std::optional<SearchFilter> range = m_search->filters().dateRange();
    return (range ? range->start() : std::nullopt) == m_messages->dateFrom()
           && (range ? range->end() : std::nullopt) == m_messages->dateTo();
}

void DateRangeSync::check()
{
    if (m_scheduled || inStep())
        return;
    // At most one update per frame; it runs after the frame, and only if still needed.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        if (inStep())
            return;
        const std::optional<SearchFilter> range = m_search->filters().dateRange();
        const auto day = [](const std::optional<QDate> &date) { return date ? QVariant(*date) : QVariant(); };
        m_messages->setDateRange(range ? day(range->start()) : QVariant(), range ? day(range->end()) : QVariant());
    });
}
