#include "search_and_conversation.h"

void SearchAndConversation::setSearch(SearchProvider *search)
{
    if (search == m_search)
        return;
    if (m_search)
        disconnect(m_search, nullptr, this, nullptr);
    m_search = search;
    if (search)
        connect(search, &SearchProvider::changed, this, &SearchAndConversation::sourcesChanged);
    emit sourcesSet();
    sourcesChanged();
}

void SearchAndConversation::setMessages(MessageListProvider *messages)
{
    if (messages == m_messages)
        return;
    if (m_messages)
        disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    if (messages)
        connect(messages, &MessageListProvider::changed, this, &SearchAndConversation::sourcesChanged);
    emit sourcesSet();
    sourcesChanged();
}
