#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Where a filter sits: a search holds at most one filter per slot.
enum class SearchFilterSlot { scope, dateRange };

enum class SearchFilterKind { fromPerson, inConversation, dateRange };

SearchFilterSlot slotOf(SearchFilterKind kind);
// "From", "In", "Dates".
QString captionOf(SearchFilterKind kind);

// One restriction of the search: a person, a conversation or a range of whole days.
// Equal when kind and id are; the shown value and the dates do not count.
class SearchFilter {
    Q_GADGET
    QML_VALUE_TYPE(searchFilter)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString value READ value CONSTANT)
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool isDateRange READ isDateRange CONSTANT)
    Q_PROPERTY(QDate start READ startDate CONSTANT)
    Q_PROPERTY(QDate end READ endDate CONSTANT)
public:
    static inline const QString kDateRangeId = QStringLiteral("date-range");

    SearchFilter() = default;
    // id: the one-to-one conversation's handle id; value: its display name.
    static SearchFilter fromPerson(const QString &handleId, const QString &displayName);
    // id: the conversation's handle id or chat identifier; value: its display name.
    static SearchFilter inConversation(const QString &handleId, const QString &displayName);
    // First and last day, both included.
    static SearchFilter dateRange(const QDate &start, const QDate &end);

    const QString &id() const { return m_id; }
    const QString &value() const { return m_value; }
    SearchFilterKind kind() const { return m_kind; }
    QString kindName() const;
    QString caption() const { return captionOf(m_kind); }
    bool isDateRange() const { return m_kind == SearchFilterKind::dateRange; }
    std::optional<QDate> start() const { return m_start; }
    std::optional<QDate> end() const { return m_end; }
    QDate startDate() const { return m_start.value_or(QDate()); }
    QDate endDate() const { return m_end.value_or(QDate()); }

    // Caption, ": ", value.
    QString label() const;
    // A date range with both days written numerically ("yMd") in the locale; else label.
    Q_INVOKABLE QString labelIn(const QString &localeName) const;
    // For logs and test output: "SearchFilter(<label>, <id>)".
    QString toString() const;

    friend bool operator==(const SearchFilter &a, const SearchFilter &b)
    {
        return a.m_kind == b.m_kind && a.m_id == b.m_id;
    }

private:
    SearchFilter(QString id, QString value, SearchFilterKind kind);

    QString m_id;
    QString m_value;
    SearchFilterKind m_kind = SearchFilterKind::fromPerson;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
};

// The active filters, in the order they were added, at most one per slot. Immutable:
// every change makes a new set.
class SearchFilterSet {
public:
    SearchFilterSet() = default;

    const QList<SearchFilter> &filters() const { return m_filters; }
    bool isEmpty() const { return m_filters.isEmpty(); }
    std::optional<SearchFilter> scopeFilter() const;
    std::optional<QString> scopeHandleId() const;
    std::optional<SearchFilter> dateRange() const;

    // Replaces the filter in the same slot; the new one goes last.
    SearchFilterSet add(const SearchFilter &filter) const;
    SearchFilterSet remove(const SearchFilter &filter) const;

    friend bool operator==(const SearchFilterSet &, const SearchFilterSet &) = default;

private:
    explicit SearchFilterSet(QList<SearchFilter> filters) : m_filters(std::move(filters)) {}
    std::optional<SearchFilter> firstIn(SearchFilterSlot slot) const;

    QList<SearchFilter> m_filters;
};
