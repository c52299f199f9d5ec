#pragma once

#include "search_and_conversation.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Where the open conversation's focused message stands among the search hits in it,
// and the steps to the previous and next hit. A step reopens the conversation at that
// hit, marked with the search text. UI thread.
class MatchSteps : public SearchAndConversation {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY changed)
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
public:
    using SearchAndConversation::SearchAndConversation;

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
    void changed();

protected:
    void sourcesChanged() override;

private:
    void goTo(int index);

    QList<qint64> m_rowIds; // the hits in display order
    int m_current = -1;
    bool m_capped = false;
};
