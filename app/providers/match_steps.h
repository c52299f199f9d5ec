#pragma once

#include "message_list_provider.h"
#include "search_provider.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the open conversation's focused message stands among the search hits in it,
// and the steps to the previous and next hit. A step reopens the conversation at that
// hit, marked with the search text. UI thread.
class MatchSteps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchProvider *search READ search WRITE setSearch NOTIFY sourcesChanged)
    Q_PROPERTY(MessageListProvider *messages READ messages WRITE setMessages NOTIFY sourcesChanged)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY changed)
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
public:
    using QObject::QObject;

    SearchProvider *search() const { return m_search; }
    MessageListProvider *messages() const { return m_messages; }
    void setSearch(SearchProvider *search);
    void setMessages(MessageListProvider *messages);

    bool hasMatches() const { return !m_rowIds.isEmpty(); }
    // Index of the focused message among the hits, in display order; -1 when it is none of them.
    int current() const { return m_current; }
    int total() const { return int(m_rowIds.size()); }
    QString label() const;
    // With no hit focused, next goes to the first hit and previous to the last.
    bool canNext() const { return hasMatches() && m_current < total() - 1; }
    bool canPrevious() const { return hasMatches() && m_current != 0; }

    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

signals:
    void sourcesChanged();
    void changed();

private:
    void refresh();
    void goTo(int index);

    QPointer<SearchProvider> m_search;
    QPointer<MessageListProvider> m_messages;
    QList<qint64> m_rowIds; // the hits in display order
    int m_current = -1;
    bool m_capped = false;
};
