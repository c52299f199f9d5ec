#include "message_list_provider.h"

#include "header_subtitle.h"
#include "models/exhibit_identity.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/heap_return.h"
#include "services/platform/image_utils.h"

#include <QDebug>
#include <QTime>

#include <algorithm>

namespace {

std::optional<QDateTime> startOfDay(const std::optional<QDate> &date)
{
    return date ? std::optional<QDateTime>(QDateTime(*date, QTime(0, 0))) : std::nullopt;
}

std::optional<QDate> dateOf(const QVariant &value)
{
    const QDate date = value.toDate();
    return value.isValid() && !value.isNull() && date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<qint64> idOf(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return value.isValid() && !value.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
}

void failed(const char *what, const QString &event, const std::exception_ptr &error)
{
    const LoggedError logged = CaughtError::logged(error);
    qWarning().noquote() << "MessageListProvider:" << what << "failed:" << logged.text;
    DiagnosticsLog::failure(event, logged);
}

} // namespace

MessageListProvider::MessageListProvider(std::shared_ptr<const MessageLibrary> library,
                                         const ContactLookupService *contacts, QObject *parent)
    : QObject(parent), m_library(std::move(library)), m_contacts(contacts), m_returnHeap(HeapReturn::soon)
{
}

ConversationRange MessageListProvider::rangeFor(const OpenConversation &conversation) const
{
    return {.key = conversation.handleId,
            .chatRowId = conversation.chatId,
            .isGroup = conversation.isGroup,
            .start = startOfDay(m_dateFrom),
            .end = startOfDay(m_dateTo)};
}

QFuture<QList<Message>> MessageListProvider::fetch(MessagePageRequest request) const
{
    request.newestFirst = m_newestFirst;
    return m_library->getMessages(rangeFor(*m_conversation), request, m_contacts);
}

std::optional<qint64> MessageListProvider::shownEnd(bool last) const
{
    if (m_messages.isEmpty())
        return std::nullopt;
    // The window is kept oldest first; newest first shows it the other way up.
    return (last == m_newestFirst ? m_messages.first() : m_messages.last()).rowid;
}

void MessageListProvider::publish()
{
    m_model.setHighlightQuery(m_highlightQuery);
    m_model.update(m_messages, m_newestFirst, m_focusRowId);
    emit changed();
}

quint64 MessageListProvider::beginReplacing()
{
    // From here on answers for the old window are dropped, so its paging ends now. The
    // waiters go last: they may continue at once and must find the new generation.
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    m_isLoadingMore = false;
    m_isLoadingNewer = false;
    m_moreWaiters.finishAll();
    m_newerWaiters.finishAll();
    return generation;
}

void MessageListProvider::replaceWindow(const OpenConversation &conversation)
{
    m_conversation = conversation;
    m_loadError.reset();
    const bool releasesLongWindow = m_messages.size() > kLongWindow;
    m_messages.clear();
    m_targetMissing = false;
    // Later, once the window's rows and bubbles are gone.
    if (releasesLongWindow)
        m_returnHeap();
}

void MessageListProvider::replaceAtAnchor(const OpenConversation &conversation)
{
    replaceWindow(conversation);
    m_windowStart = 0;
    m_loadedUntil = 0;
    m_hasMore = true;
    m_focusRowId.reset();
    m_highlightQuery.reset();
    m_scrollTargetRowId.reset();
}

void MessageListProvider::showFirstPage(const Settled<QList<Message>> &page, int start, const char *what,
                                        const QString &event)
{
    if (page.ok()) {
        m_messages = *page.value;
        m_windowStart = start;
        m_loadedUntil = start + int(m_messages.size());
        m_hasMore = m_messages.size() == kPageSize;
    } else {
        failed(what, event, page.error);
        m_loadError = CaughtError::text(page.error);
        m_messages.clear();
    }
    m_isLoading = false;
    publish();
}

QFuture<void> MessageListProvider::loadMessages(const QString &handleId, const QVariant &chatId, bool isGroup,
                                                const QStringList &participantHandles)
{
    return load({handleId, idOf(chatId), isGroup, participantHandles});
}

QFuture<void> MessageListProvider::load(const OpenConversation &conversation)
{
    const quint64 generation = beginReplacing();
    replaceAtAnchor(conversation);
    publish();
    return whenSettled(fetch({.limit = kPageSize, .offset = 0}), this, [this, generation](const Settled<QList<Message>> &page) {
        if (generation == m_generation)
            showFirstPage(page, 0, "load", QStringLiteral("messages.load_failed"));
    });
}

QFuture<void> MessageListProvider::openAt(const QString &handleId, qint64 messageRowId,
                                          const QVariant &chatId, bool isGroup,
                                          const QStringList &participantHandles,
                                          const QVariant &highlightQuery)
{
    const std::optional<QString> highlight = highlightQuery.isValid() && !highlightQuery.isNull()
                                                 ? std::optional<QString>(highlightQuery.toString())
                                                 : std::nullopt;
    return open({handleId, idOf(chatId), isGroup, participantHandles}, messageRowId, highlight);
}

QFuture<void> MessageListProvider::openOriginal(qint64 messageRowId)
{
    if (!m_conversation)
        return QtFuture::makeReadyFuture();
    return open(*m_conversation, messageRowId, std::nullopt);
}

QFuture<void> MessageListProvider::open(const OpenConversation &conversation, qint64 messageRowId,
                                        const std::optional<QString> &highlightQuery, bool focus)
{
    const quint64 generation = beginReplacing();
    emit changed();
    const auto positioned = [this, conversation, messageRowId, highlightQuery, focus,
                             generation](const Settled<std::optional<qint64>> &position) {
        if (generation != m_generation)
            return QFuture<void>(QtFuture::makeReadyFuture());
        if (!position.ok()) {
            // The asked conversation shows the error, like a failed first page.
            replaceAtAnchor(conversation);
            showFirstPage({std::nullopt, position.error}, 0, "open at",
                          QStringLiteral("messages.open_at_failed"));
            return QFuture<void>(QtFuture::makeReadyFuture());
        }
        if (!*position.value) {
            // Deleted, or outside the date range: open at the anchor end instead.
            QFuture<void> loaded = load(conversation);
            const quint64 loadGeneration = m_generation;
            return thenOn(loaded, this, [this, loadGeneration] {
                if (loadGeneration != m_generation)
                    return;
                m_targetMissing = true;
                emit changed();
            });
        }
        replaceWindow(conversation);
        m_focusRowId = focus ? std::optional<qint64>(messageRowId) : std::nullopt;
        m_scrollTargetRowId = messageRowId;
        m_highlightQuery = highlightQuery;
        const int start = std::max<int>(int(**position.value) - kAheadOfTarget, 0);
        m_windowStart = start;
        m_loadedUntil = start;
        publish();
        const MessagePageRequest around{.limit = kPageSize,
                                        .offset = start,
                                        .around = messageRowId,
                                        .ahead = int(**position.value) - start};
        return whenSettled(
            fetch(around), this, [this, generation, start](const Settled<QList<Message>> &page) {
                if (generation == m_generation)
                    showFirstPage(page, start, "open at", QStringLiteral("messages.open_at_failed"));
            });
    };
    return whenSettled(m_library->positionOfMessage(rangeFor(conversation), messageRowId, m_newestFirst),
                       this, positioned)
        .unwrap();
}

QFuture<void> MessageListProvider::loadMore()
{
    if (m_isLoadingMore)
        return m_moreWaiters.add();
    if (m_isLoading || !m_hasMore || !m_conversation)
        return QtFuture::makeReadyFuture();
    const quint64 generation = m_generation;
    m_isLoadingMore = true;
    emit changed();
    QFuture<void> finished = m_moreWaiters.add();
    // Next to the window's last message: a range scan, however deep the window lies.
    whenSettled(fetch({.limit = kPageSize, .offset = m_loadedUntil, .after = shownEnd(true)}), this,
                [this, generation](const Settled<QList<Message>> &page) {
                    if (generation != m_generation)
                        return;
                    if (page.ok()) {
                        // Away from the anchor end: older messages when newest first, newer ones otherwise.
                        m_messages = m_newestFirst ? *page.value + m_messages : m_messages + *page.value;
                        m_loadedUntil += int(page.value->size());
                        m_hasMore = page.value->size() == kPageSize;
                    } else {
                        failed("load more", QStringLiteral("messages.load_more_failed"), page.error);
                    }
                    m_isLoadingMore = false;
                    publish();
                    m_moreWaiters.finishAll();
                });
    return finished;
}

QFuture<void> MessageListProvider::loadNewer()
{
    if (m_isLoadingNewer)
        return m_newerWaiters.add();
    if (m_isLoading || m_windowStart <= 0 || !m_conversation)
        return QtFuture::makeReadyFuture();
    const quint64 generation = m_generation;
    const int newStart = std::max(m_windowStart - kPageSize, 0);
    m_isLoadingNewer = true;
    emit changed();
    QFuture<void> finished = m_newerWaiters.add();
    whenSettled(fetch({.limit = m_windowStart - newStart, .offset = newStart, .before = shownEnd(false)}), this,
                [this, generation, newStart](const Settled<QList<Message>> &page) {
                    if (generation != m_generation)
                        return;
                    if (page.ok()) {
                        m_messages = m_newestFirst ? m_messages + *page.value : *page.value + m_messages;
                        m_windowStart = newStart;
                    } else {
                        failed("load newer", QStringLiteral("messages.load_newer_failed"), page.error);
                    }
                    m_isLoadingNewer = false;
                    publish();
                    m_newerWaiters.finishAll();
                });
    return finished;
}

void MessageListProvider::setNewestFirst(bool newestFirst, const QVariant &keepRowId)
{
    if (newestFirst == m_newestFirst)
        return;
    m_newestFirst = newestFirst;
    if (!m_conversation) {
        emit changed();
        return;
    }
    // The centred message stays centred, now counted from the other end.
    const std::optional<qint64> keep = idOf(keepRowId);
    if (m_focusRowId)
        open(*m_conversation, *m_focusRowId, m_highlightQuery);
    else if (keep)
        open(*m_conversation, *keep, std::nullopt, false);
    else
        load(*m_conversation);
}

QFuture<void> MessageListProvider::setDateRange(const QVariant &from, const QVariant &to)
{
    m_dateFrom = dateOf(from);
    m_dateTo = dateOf(to);
    if (!m_conversation)
        return QtFuture::makeReadyFuture();
    return load(*m_conversation);
}

QFuture<void> MessageListProvider::clearDateRange()
{
    return setDateRange({}, {});
}

std::optional<ConversationRange> MessageListProvider::openRange() const
{
    return m_conversation ? std::optional<ConversationRange>(rangeFor(*m_conversation)) : std::nullopt;
}

std::optional<MessageTally> MessageListProvider::totalMessageCount() const
{
    const std::optional<ConversationRange> range = openRange();
    return range ? m_library->countMessages(*range) : std::nullopt;
}

int MessageListProvider::imageCount() const
{
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(), [](const Message &message) {
        return ImageUtils::isImagePath(message.attachmentPath);
    }));
}

QList<QPair<QString, QString>> MessageListProvider::participantIdentities() const
{
    QList<QPair<QString, QString>> identities;
    for (const QString &handle : participantHandles())
        identities.append({handle, m_contacts ? m_contacts->nameForHandle(handle).value_or(handle) : handle});
    return identities;
}

QStringList MessageListProvider::participants() const
{
    QStringList formatted;
    for (const auto &[handle, name] : participantIdentities())
        formatted.append(ExhibitIdentity::format(name, handle));
    return formatted;
}

QString MessageListProvider::headerSubtitle(const QString &displayName) const
{
    return HeaderSubtitle::text(displayName, handleIdText(), m_hasMore, isGroup(), count(),
                                participantIdentities());
}

QVariant MessageListProvider::chatIdValue() const
{
    return m_conversation && m_conversation->chatId ? QVariant(*m_conversation->chatId) : QVariant();
}

QVariant MessageListProvider::scrollTargetRowIdValue() const
{
    return m_scrollTargetRowId ? QVariant(*m_scrollTargetRowId) : QVariant();
}
