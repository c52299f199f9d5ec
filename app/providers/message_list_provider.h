#pragma once

#include "message_library.h"
#include "message_list_model.h"
#include "models/message.h"
#include "settled.h"
#include "waiters.h"

#include <QDate>
#include <QFuture>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ContactLookupService;

// The conversation open in the right-hand pane: a window of its messages, paged in
// both directions, opened at a message or at the anchor end, reread when the order or
// the date range changes. Every request carries the generation of the window it was
// made for; once a newer request starts replacing the window, older answers are
// dropped and the paging of the old window ends. UI thread.
class MessageListProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(MessageListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
    Q_PROPERTY(QString handleId READ handleIdText NOTIFY changed)
    Q_PROPERTY(QVariant chatId READ chatIdValue NOTIFY changed)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
    Q_PROPERTY(QStringList participantHandles READ participantHandles NOTIFY changed)
    Q_PROPERTY(QVariant dateFrom READ dateFromValue NOTIFY changed)
    Q_PROPERTY(QVariant dateTo READ dateToValue NOTIFY changed)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool isLoadingNewer READ isLoadingNewer NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(int windowStart READ windowStart NOTIFY changed)
    Q_PROPERTY(int loadedUntil READ loadedUntil NOTIFY changed)
    Q_PROPERTY(QVariant focusRowId READ focusRowIdValue NOTIFY changed)
    Q_PROPERTY(QVariant scrollTargetRowId READ scrollTargetRowIdValue NOTIFY changed)
    Q_PROPERTY(QVariant highlightQuery READ highlightQueryValue NOTIFY changed)
    Q_PROPERTY(bool targetMissing READ targetMissing NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed)
public:
    static constexpr int kPageSize = 200;
    // A window this long, once replaced, leaves enough freed memory to hand back.
    static constexpr int kLongWindow = 2000;
    static constexpr int kAheadOfTarget = 100;

    MessageListProvider(std::shared_ptr<const MessageLibrary> library, const ContactLookupService *contacts,
                        QObject *parent = nullptr);
    // What hands the freed heap back once a long window is replaced (HeapReturn::soon).
    void setHeapReturn(std::function<void()> returnHeap) { m_returnHeap = std::move(returnHeap); }

    // chatId: the chat row id of a group, or null.
    Q_INVOKABLE QFuture<void> loadMessages(const QString &handleId, const QVariant &chatId, bool isGroup,
                                           const QStringList &participantHandles);
    Q_INVOKABLE QFuture<void> openAt(const QString &handleId, qint64 messageRowId, const QVariant &chatId,
                                     bool isGroup, const QStringList &participantHandles,
                                     const QVariant &highlightQuery = {});
    // The message a reply answers, in the open conversation, focused like a search hit.
    Q_INVOKABLE QFuture<void> openOriginal(qint64 messageRowId);
    // While a page of the same kind loads, these wait for it instead of loading another;
    // while the window is being replaced they do nothing.
    Q_INVOKABLE QFuture<void> loadMore();
    Q_INVOKABLE QFuture<void> loadNewer();
    // The focused message stays centred; without one, keepRowId (a message of the window,
    // or null) is centred instead, so the list keeps its place.
    Q_INVOKABLE void setNewestFirst(bool newestFirst, const QVariant &keepRowId = {});
    // Dates (QDate) or null; whole days.
    Q_INVOKABLE QFuture<void> setDateRange(const QVariant &from, const QVariant &to);
    Q_INVOKABLE QFuture<void> clearDateRange();

    // The open conversation and the date range; none before the first load.
    std::optional<ConversationRange> openRange() const;
    // (messages, image messages) of the open conversation and range; synchronous.
    std::optional<MessageTally> totalMessageCount() const;
    int imageCount() const;
    // (handle, contact name or the handle) per participant.
    QList<QPair<QString, QString>> participantIdentities() const;
    // The identities of the participants, as exports list them.
    Q_INVOKABLE QStringList participants() const;
    // The header's line under the conversation's name.
    Q_INVOKABLE QString headerSubtitle(const QString &displayName) const;

    MessageListModel *model() { return &m_model; }
    const QList<Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    bool hasConversation() const { return m_conversation.has_value(); }
    QString handleIdText() const { return m_conversation ? m_conversation->handleId : QString(); }
    QVariant chatIdValue() const;
    bool isGroup() const { return m_conversation && m_conversation->isGroup; }
    QStringList participantHandles() const
    {
        return m_conversation ? m_conversation->participants : QStringList();
    }
    const std::optional<QDate> &dateFrom() const { return m_dateFrom; }
    const std::optional<QDate> &dateTo() const { return m_dateTo; }
    QVariant dateFromValue() const { return m_dateFrom ? QVariant(*m_dateFrom) : QVariant(); }
    QVariant dateToValue() const { return m_dateTo ? QVariant(*m_dateTo) : QVariant(); }
    bool newestFirst() const { return m_newestFirst; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool isLoadingNewer() const { return m_isLoadingNewer; }
    bool hasMore() const { return m_hasMore; }
    int windowStart() const { return m_windowStart; }
    int loadedUntil() const { return m_loadedUntil; }
    const std::optional<qint64> &focusRowId() const { return m_focusRowId; }
    const std::optional<qint64> &scrollTargetRowId() const { return m_scrollTargetRowId; }
    const std::optional<QString> &highlightQuery() const { return m_highlightQuery; }
    QVariant focusRowIdValue() const { return m_focusRowId ? QVariant(*m_focusRowId) : QVariant(); }
    QVariant scrollTargetRowIdValue() const;
    QVariant highlightQueryValue() const
    {
        return m_highlightQuery ? QVariant(*m_highlightQuery) : QVariant();
    }
    bool targetMissing() const { return m_targetMissing; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    QString loadErrorText() const { return m_loadError.value_or(QString()); }

signals:
    void changed();

private:
    struct OpenConversation {
        QString handleId;
        std::optional<qint64> chatId;
        bool isGroup = false;
        QStringList participants;
    };

    ConversationRange rangeFor(const OpenConversation &conversation) const;
    // A page in the list's order (the request's own order is not used).
    QFuture<QList<Message>> fetch(MessagePageRequest request) const;
    // The row id of the window's first or last message as shown; absent when empty.
    std::optional<qint64> shownEnd(bool last) const;
    QFuture<void> load(const OpenConversation &conversation);
    // focus: the message becomes the focused one; else it is only centred.
    QFuture<void> open(const OpenConversation &conversation, qint64 messageRowId,
                       const std::optional<QString> &highlightQuery, bool focus = true);
    quint64 beginReplacing();
    void replaceWindow(const OpenConversation &conversation);
    void replaceAtAnchor(const OpenConversation &conversation);
    void showFirstPage(const Settled<QList<Message>> &page, int start, const char *what,
                       const QString &event);
    void publish();

    std::shared_ptr<const MessageLibrary> m_library;
    const ContactLookupService *m_contacts;
    MessageListModel m_model;
    QList<Message> m_messages; // oldest first
    std::optional<OpenConversation> m_conversation;
    std::optional<QDate> m_dateFrom;
    std::optional<QDate> m_dateTo;
    bool m_newestFirst = true;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    bool m_isLoadingNewer = false;
    bool m_hasMore = true;
    int m_windowStart = 0;
    int m_loadedUntil = 0;
    std::optional<qint64> m_focusRowId;
    std::optional<qint64> m_scrollTargetRowId;
    std::optional<QString> m_highlightQuery;
    bool m_targetMissing = false;
    std::optional<QString> m_loadError;
    quint64 m_generation = 0; // each request replacing the window makes older answers stale
    Waiters m_moreWaiters;
    Waiters m_newerWaiters;
    std::function<void()> m_returnHeap;
};
