#pragma once

#include "message_list_provider.h"
#include "search_provider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// Keeps the open conversation's date range in step with the search's date-range filter:
// when they differ, the conversation is reread with the filter's days once the current
// frame is done, if this (and so the chat pane) still exists. UI thread.
class DateRangeSync : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchProvider *search READ search WRITE setSearch NOTIFY sourcesChanged)
    Q_PROPERTY(MessageListProvider *messages READ messages WRITE setMessages NOTIFY sourcesChanged)
public:
    using QObject::QObject;

    SearchProvider *search() const { return m_search; }
    MessageListProvider *messages() const { return m_messages; }
    void setSearch(SearchProvider *search);
    void setMessages(MessageListProvider *messages);

signals:
    void sourcesChanged();

private:
    bool inStep() const;
    void check();

    QPointer<SearchProvider> m_search;
    QPointer<MessageListProvider> m_messages;
    bool m_scheduled = false;
};
