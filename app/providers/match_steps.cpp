#include "match_steps.h"

void MatchSteps::sourcesChanged()
{
    QList<qint64> rowIds;
    if (search() && messages() && messages()->hasConversation()) {
        const QVariantList places = search()->matchesIn(messages()->handleIdText(), messages()->newestFirst());
        for (const QVariant &place : places)
            rowIds.append(place.toMap().value(QStringLiteral("messageRowId")).toLongLong());
    }
    const std::optional<qint64> focus = messages() ? messages()->focusRowId() : std::nullopt;
    const int current = focus ? int(rowIds.indexOf(*focus)) : -1;
    const bool capped = search() && search()->resultsCapped();
    if (rowIds == m_rowIds && current == m_current && capped == m_capped)
        return;
    m_rowIds = rowIds;
    m_current = current;
    m_capped = capped;
    emit changed();
}

QString MatchSteps::label() const
{
    const QString count = (m_capped ? QStringLiteral("at least ") : QString()) + QString::number(total());
    if (m_current < 0)
        return count + QStringLiteral(" matches in this conversation");
    return QStringLiteral("Match %1 of %2 in this conversation").arg(m_current + 1).arg(count);
}

void MatchSteps::next()
{
    if (canNext())
        goTo(m_current + 1);
}

void MatchSteps::previous()
{
    if (canPrevious())
        goTo(m_current < 0 ? total() - 1 : m_current - 1);
}

void MatchSteps::goTo(int index)
{
    const qint64 rowId = m_rowIds.at(index);
    messages()->openAt(messages()->handleIdText(), rowId, messages()->chatIdValue(), messages()->isGroup(),
                       messages()->participantHandles(), search()->query());
    search()->markResultOpened(rowId);
}
