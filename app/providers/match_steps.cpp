#include "match_steps.h"

#include "message_list_provider.h"
#include "search_provider.h"

void MatchSteps::setSearch(SearchProvider *search)
{
    if (search == m_search)
        return;
    if (m_search)
        disconnect(m_search, nullptr, this, nullptr);
    m_search = search;
    if (search)
        connect(search, &SearchProvider::changed, this, &MatchSteps::refresh);
    emit sourcesChanged();
    refresh();
}

void MatchSteps::setMessages(MessageListProvider *messages)
{
    if (messages == m_messages)
        return;
    if (m_messages)
        disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    if (messages)
        connect(messages, &MessageListProvider::changed, this, &MatchSteps::refresh);
    emit sourcesChanged();
    refresh();
}

void MatchSteps::refresh()
{
    QList<qint64> rowIds;
    if (m_search && m_messages && m_messages->hasConversation()) {
        const QVariantList places = m_search->matchesIn(m_messages->handleIdText(), m_messages->newestFirst());
        for (const QVariant &place : places)
            rowIds.append(place.toMap().value(QStringLiteral("messageRowId")).toLongLong());
    }
    const std::optional<qint64> focus = m_messages ? m_messages->focusRowId() : std::nullopt;
    const int current = focus ? int(rowIds.indexOf(*focus)) : -1;
    const bool capped = m_search && m_search->resultsCapped();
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
    m_messages->openAt(m_messages->handleIdText(), rowId, m_messages->chatIdValue(), m_messages->isGroup(),
                       m_messages->participantHandles(), m_search->query());
    m_search->markResultOpened(rowId);
}
