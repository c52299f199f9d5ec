#pragma once

#include "message_list_provider.h"
#include "search_provider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// A helper of the chat pane that follows the search and the open conversation, both given
// from QML: sourcesChanged() runs after every change of either. UI thread.
class SearchAndConversation : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(SearchProvider *search READ search WRITE setSearch NOTIFY sourcesSet)
    Q_PROPERTY(MessageListProvider *messages READ messages WRITE setMessages NOTIFY sourcesSet)
public:
    using QObject::QObject;

    SearchProvider *search() const { return m_search; }
    MessageListProvider *messages() const { return m_messages; }
    void setSearch(SearchProvider *search);
    void setMessages(MessageListProvider *messages);

signals:
    void sourcesSet();

protected:
    virtual void sourcesChanged() = 0;

private:
    QPointer<SearchProvider> m_search;
    QPointer<MessageListProvider> m_messages;
};
