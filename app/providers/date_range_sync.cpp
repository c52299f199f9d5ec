#include "date_range_sync.h"

#include <QTimer>

bool DateRangeSync::inStep() const
{
    if (!search() || !messages())
        return true;
    const std::optional<SearchFilter> range = search()->filters().dateRange();
    return (range ? range->start() : std::nullopt) == messages()->dateFrom()
           && (range ? range->end() : std::nullopt) == messages()->dateTo();
}

void DateRangeSync::sourcesChanged()
{
    if (m_scheduled || inStep())
        return;
    // At most one update per frame; it runs after the frame, and only if still needed.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        if (inStep())
            return;
        const std::optional<SearchFilter> range = search()->filters().dateRange();
        const auto day = [](const std::optional<QDate> &date) { return date ? QVariant(*date) : QVariant(); };
        messages()->setDateRange(range ? day(range->start()) : QVariant(), range ? day(range->end()) : QVariant());
    });
}
