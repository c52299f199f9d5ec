#pragma once

// Fakes and helpers for the state holder tests: a library whose answers can be held
// back and released in any order, a delay timer fired by hand, and the event names
// the diagnostics log received.

#include "providers/attachment_index_provider.h"
#include "providers/delay_timer.h"
#include "providers/message_library.h"
#include "services/diagnostics/diagnostics_log.h"
#include "support/event_loop.h"

#include <QPromise>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Forwards to a real library. While `holding`, answers wait until released, so a test
// decides in which order they arrive. `failing` makes calls of the named kind fail.
class GatedLibrary : public MessageLibrary {
public:
    explicit GatedLibrary(const QString &dbPath) : m_real(DatabaseService(dbPath)) {}

    bool holding = false;
    QStringList failing; // "pages", "all", "positions", "search", "attachmentMatches", "ranges"
    mutable QStringList calls;

    int heldCount() const { return int(m_held.size()); }
    // Releases the held answer at that index (in call order) and forgets it.
    void release(int index)
    {
        auto answer = std::move(m_held.at(index));
        m_held.erase(m_held.begin() + index);
        answer();
    }
    void releaseAll()
    {
        while (!m_held.empty())
            release(0);
    }

    QFuture<QList<Conversation>> getConversations() const override
    {
        return gate("conversations", m_real.getConversations());
    }
    QFuture<QList<Message>> getMessages(const ConversationRange &range, const MessagePageRequest &page,
                                        const ContactLookupService *contacts) const override
    {
        return gate("pages", m_real.getMessages(range, page, contacts));
    }
    QFuture<QList<Message>> getAllMessages(const ConversationRange &range, bool newestFirst,
                                           const ContactLookupService *contacts) const override
    {
        return gate("all", m_real.getAllMessages(range, newestFirst, contacts));
    }
    QFuture<std::optional<qint64>> positionOfMessage(const ConversationRange &range, qint64 rowId,
                                                     bool newestFirst) const override
    {
        return gate("positions", m_real.positionOfMessage(range, rowId, newestFirst));
    }
    std::optional<MessageTally> countMessages(const ConversationRange &range) const override
    {
        calls.append(QStringLiteral("count"));
        return m_real.countMessages(range);
    }
    QFuture<QList<SearchResult>> searchMessages(const SearchQuery &query, const LibrarySearchScope &scope,
                                                bool attachmentsOnly) const override
    {
        return gate("search", m_real.searchMessages(query, scope, attachmentsOnly));
    }
    QFuture<QHash<qint64, SearchResult>>
    messagesForAttachmentMatches(const QList<qint64> &rowIds, const LibrarySearchScope &scope) const override
    {
        return gate("attachmentMatches", m_real.messagesForAttachmentMatches(rowIds, scope));
    }
    QFuture<QSet<QString>> conversationIdsWithAttachments(const std::optional<QDateTime> &start,
                                                          const std::optional<QDateTime> &end) const override
    {
        return gate("ranges", m_real.conversationIdsWithAttachments(start, end));
    }
    QFuture<QSet<QString>> conversationIdsBetween(const QDateTime &start, const QDateTime &end) const override
    {
        return gate("ranges", m_real.conversationIdsBetween(start, end));
    }

private:
    template <typename T> QFuture<T> gate(const char *kind, QFuture<T> real) const
    {
        calls.append(QString::fromLatin1(kind));
        if (failing.contains(QLatin1String(kind)))
            real = QtFuture::makeExceptionalFuture<T>(
                std::make_exception_ptr(std::runtime_error("the library is unreadable")));
        if (!holding)
            return real;
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_held.push_back([promise, real]() mutable {
            EXPECT_TRUE(waitFor(real));
            try {
                real.waitForFinished();
                promise->addResult(real.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    }

    DatabaseLibrary m_real;
    mutable std::vector<std::function<void()>> m_held;
};

// Fires only when the test says so.
class ManualTimer : public DelayTimer {
public:
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        lastDelay = delay;
        m_fire = std::move(fire);
    }
    void cancel() override { m_fire = nullptr; }
    bool isPending() const { return m_fire != nullptr; }
    void fire()
    {
        if (m_fire)
            std::exchange(m_fire, nullptr)();
    }

    std::chrono::milliseconds lastDelay{0};

private:
    std::function<void()> m_fire;
};

// The event names of the log's lines since the last reset ("HH:MM:SS  name …").
inline QStringList loggedEvents()
{
    QStringList names;
    for (const QString &line : DiagnosticsLog::entries()) {
        if (!line.startsWith(QLatin1Char(' ')))
            names.append(line.section(QLatin1Char(' '), 2, 2));
    }
    return names;
}

template <typename T> T awaited(QFuture<T> future)
{
    EXPECT_TRUE(waitFor(future, 30000));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// Runs the event loop until the condition holds (or 10 s pass).
inline bool eventually(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// An attachment index holder that never runs: for views and states that need one.
inline AttachmentIndexProvider *idleIndexing(const DatabaseService &, bool)
{
    return new AttachmentIndexProvider(
        AttachmentIndexSources{
            .run = {}, .progress = {}, .summary = {}, .failedAttachments = {}, .placeMessages = {},
            .index = std::nullopt},
        nullptr);
}
