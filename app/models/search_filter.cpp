#include "search_filter.h"

#include "locale_dates.h"

#include <QTime>

namespace {

// Day unpadded, month padded, year in full: 3/07/2024.
QString dayMonthYear(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString numericDate(const QDate &date, const QString &localeName)
{
    return LocaleDates::formatSkeleton(QDateTime(date, QTime(0, 0)), QStringLiteral("yMd"), localeName);
}

} // namespace

SearchFilterSlot slotOf(SearchFilterKind kind)
{
    return kind == SearchFilterKind::dateRange ? SearchFilterSlot::dateRange : SearchFilterSlot::scope;
}

QString captionOf(SearchFilterKind kind)
{
    switch (kind) {
    case SearchFilterKind::fromPerson:
        return QStringLiteral("From");
    case SearchFilterKind::inConversation:
        return QStringLiteral("In");
    case SearchFilterKind::dateRange:
        return QStringLiteral("Dates");
    }
    return {};
}

SearchFilter::SearchFilter(QString id, QString value, SearchFilterKind kind)
    : m_id(std::move(id)), m_value(std::move(value)), m_kind(kind)
{
}

SearchFilter SearchFilter::fromPerson(const QString &handleId, const QString &displayName)
{
    return SearchFilter(handleId, displayName, SearchFilterKind::fromPerson);
}

SearchFilter SearchFilter::inConversation(const QString &handleId, const QString &displayName)
{
    return SearchFilter(handleId, displayName, SearchFilterKind::inConversation);
}

SearchFilter SearchFilter::dateRange(const QDate &start, const QDate &end)
{
    SearchFilter filter(kDateRangeId, dayMonthYear(start) + QStringLiteral(" - ") + dayMonthYear(end),
                        SearchFilterKind::dateRange);
    filter.m_start = start;
    filter.m_end = end;
    return filter;
}

QString SearchFilter::kindName() const
{
    switch (m_kind) {
    case SearchFilterKind::fromPerson:
        return QStringLiteral("fromPerson");
    case SearchFilterKind::inConversation:
        return QStringLiteral("inConversation");
    case SearchFilterKind::dateRange:
        return QStringLiteral("dateRange");
    }
    return {};
}

QString SearchFilter::label() const
{
    return caption() + QStringLiteral(": ") + m_value;
}

QString SearchFilter::labelIn(const QString &localeName) const
{
    if (!isDateRange() || !m_start || !m_end)
        return label();
    return caption() + QStringLiteral(": ") + numericDate(*m_start, localeName) + QStringLiteral(" - ") +
           numericDate(*m_end, localeName);
}

QString SearchFilter::toString() const
{
    return QStringLiteral("SearchFilter(%1, %2)").arg(label(), m_id);
}

std::optional<SearchFilter> SearchFilterSet::firstIn(SearchFilterSlot slot) const
{
    for (const SearchFilter &filter : m_filters) {
        if (slotOf(filter.kind()) == slot)
            return filter;
    }
    return std::nullopt;
}

std::optional<SearchFilter> SearchFilterSet::scopeFilter() const
{
    return firstIn(SearchFilterSlot::scope);
}

std::optional<QString> SearchFilterSet::scopeHandleId() const
{
    const auto scope = scopeFilter();
    return scope ? std::optional<QString>(scope->id()) : std::nullopt;
}

std::optional<SearchFilter> SearchFilterSet::dateRange() const
{
    return firstIn(SearchFilterSlot::dateRange);
}

SearchFilterSet SearchFilterSet::add(const SearchFilter &filter) const
{
    QList<SearchFilter> kept;
    for (const SearchFilter &current : m_filters) {
        if (slotOf(current.kind()) != slotOf(filter.kind()))
            kept.append(current);
    }
    kept.append(filter);
    return SearchFilterSet(std::move(kept));
}

SearchFilterSet SearchFilterSet::remove(const SearchFilter &filter) const
{
    QList<SearchFilter> kept;
    for (const SearchFilter &current : m_filters) {
        if (!(current == filter))
            kept.append(current);
    }
    return SearchFilterSet(std::move(kept));
}
