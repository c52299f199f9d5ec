#pragma once

#include "delay_timer.h"
#include "models/conversation.h"
#include "models/conversation_matches.h"
#include "sidebar_conversation_filter.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class ConversationListProvider;
class MessageListProvider;
class SearchProvider;

// What the sidebar shows and does on top of the conversation list, the search and the
// open conversation: the filtered lists, the filters it offers, its texts, the
// keystroke delay before a message search, and opening a row or a result. UI thread.
class SidebarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        ConversationListProvider *conversations READ conversations WRITE setConversations NOTIFY changed)
    Q_PROPERTY(SearchProvider *search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(MessageListProvider *messages READ messages WRITE setMessages NOTIFY changed)
    // Every conversation the filters leave, and the people found by the filter text.
    Q_PROPERTY(SidebarConversationFilter *visibleConversations READ visibleConversations CONSTANT)
    Q_PROPERTY(SidebarConversationFilter *people READ people CONSTANT)
    Q_PROPERTY(QVariant selectedFilter READ selectedFilter NOTIFY changed)
    Q_PROPERTY(QVariantList personFilters READ personFilters NOTIFY changed)
    Q_PROPERTY(QVariant suggestion READ suggestion NOTIFY changed)
    Q_PROPERTY(QString emptyReason READ emptyReason NOTIFY changed)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY changed)
    Q_PROPERTY(QString peopleTitle READ peopleTitle NOTIFY changed)
    Q_PROPERTY(QString messagesTitle READ messagesTitle NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kSearchDelay{400};

    explicit SidebarState(QObject *parent = nullptr);

    // Tests fire the keystroke delay by hand.
    void useTimer(std::unique_ptr<DelayTimer> timer);

    // Filters the list at once; searches messages once typing has paused.
    Q_INVOKABLE void typed(const QString &text);
    // Searches messages at once (Enter in the field).
    Q_INVOKABLE void searchNow(const QString &text);
    // Drops the pending search, the filter text, the filters and the attachment switch.
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void removeLastFilter();
    // From the date-range popover: whole days, both included.
    Q_INVOKABLE void addDateRange(const QDate &start, const QDate &end);
    // Selects the listed conversation and loads its messages.
    Q_INVOKABLE void openConversation(const QString &handleId);
    // Opens the conversation of that row of the search's matches at the hit shown first
    // in the conversation's order, and marks the result.
    Q_INVOKABLE void openResult(int row);
    // "You", or who sent the hit, or the conversation's name.
    Q_INVOKABLE QString senderOf(const QVariantMap &hit) const;
    // The text as rich text with the query's words highlighted in those colours.
    Q_INVOKABLE QString highlighted(const QString &text, const QString &query, const QColor &background,
                                    const QColor &foreground) const;

    ConversationListProvider *conversations() const { return m_conversations; }
    void setConversations(ConversationListProvider *conversations);
    SearchProvider *search() const { return m_search; }
    void setSearch(SearchProvider *search);
    MessageListProvider *messages() const { return m_messages; }
    void setMessages(MessageListProvider *messages);
    SidebarConversationFilter *visibleConversations() { return &m_visible; }
    SidebarConversationFilter *people() { return &m_people; }

    QVariant selectedFilter() const;
    QVariantList personFilters() const;
    QVariant suggestion() const;
    QString emptyReason() const;
    bool nothingFound() const;
    QString noResultsText() const;
    QString peopleTitle() const;
    QString messagesTitle() const;

    // The listed conversation a hit belongs to, or a new one-to-one conversation for
    // its sender or its conversation key; none for a hit with neither.
    static std::optional<Conversation> targetFor(const SearchResult &hit, const QList<Conversation> &listed);
    // The hit that comes first in the conversation's order.
    static SearchResult firstOnScreen(const QList<SearchResult> &hits, bool newestFirst);

signals:
    void changed();

private:
    void follow(QObject *holder, QMetaObject::Connection &connection);

    QPointer<ConversationListProvider> m_conversations;
    QPointer<SearchProvider> m_search;
    QPointer<MessageListProvider> m_messages;
    QMetaObject::Connection m_conversationChanges;
    QMetaObject::Connection m_searchChanges;
    SidebarConversationFilter m_visible;
    SidebarConversationFilter m_people;
    std::unique_ptr<DelayTimer> m_timer = std::make_unique<QtDelayTimer>();
};
