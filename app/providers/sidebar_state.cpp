/*
 * Turns three providers, each of which may be absent, into what a sidebar displays and lets the
 * user do. The setters give two filter models their sources and end in one changed() signal, on
 * which QML reads the derived properties again; those are computed at each read, not stored. Typed
 * text goes to the conversation list at once and to the message search through a timer. Opening a
 * row or a result first selects a conversation and then has the message provider load it.
 */
#include "sidebar_state.h"

#include "conversation_list_provider.h"
#include "message_list_provider.h"
#include "search_provider.h"
#include "sidebar_texts.h"

#include <algorithm>

namespace {

// Asks whether a row id is present, not what it is, so an id of 0 still goes through; without one
// the QVariant is invalid.
QVariant chatIdOf(const Conversation &conversation)
{
    return conversation.chatRowId ? QVariant(*conversation.chatRowId) : QVariant();
}

std::optional<Conversation> listedWith(const QString &handleId, const QList<Conversation> &listed)
{
    const auto found =
        std::find_if(listed.begin(), listed.end(), [&handleId](const Conversation &conversation) {
            return conversation.handle.id == handleId;
        });
    // Returned as a copy, so the caller can go on using it even if selecting a conversation
    // changes the list it came from.
    return found == listed.end() ? std::nullopt : std::optional<Conversation>(*found);
}

// Only the handle's id and service are filled in; the other fields keep their defaults.
Conversation oneToOne(const QString &handleId, const QString &service)
{
    return Conversation{.handle = {.id = handleId, .service = service}};
}

} // namespace

SidebarState::SidebarState(QObject *parent) : QObject(parent), m_visible(this), m_people(this)
{
    m_people.setByDateRange(false);
    // peopleTitle() and nothingFound() read this model's row count, so a new count has to reach
    // QML even when no provider reports a change.
    connect(&m_people, &SidebarConversationFilter::countChanged, this, &SidebarState::changed);
}

// The timer must not be null: typed(), searchNow() and closeSearch() use it without a check.
void SidebarState::useTimer(std::unique_ptr<DelayTimer> timer)
{
    m_timer = std::move(timer);
}

// Moves the one connection kept for a provider from the old object to the new one, so a replaced
// provider no longer triggers updates. The signal is looked up by name at run time because the
// holder comes as a plain QObject; it must have a changed() signal without arguments.
void SidebarState::follow(QObject *holder, QMetaObject::Connection &connection)
{
    disconnect(connection);
    if (holder)
        connection = connect(holder, SIGNAL(changed()), this, SIGNAL(changed()));
    emit changed();
}

void SidebarState::setConversations(ConversationListProvider *conversations)
{
    if (m_conversations == conversations)
        return;
    m_conversations = conversations;
    // Both models get their source before follow() emits changed(), since QML may read the people
    // count straight away.
    m_visible.setSourceModel(conversations ? conversations->allModel() : nullptr);
    m_people.setSourceModel(conversations ? conversations->filteredModel() : nullptr);
    follow(conversations, m_conversationChanges);
}

void SidebarState::setSearch(SearchProvider *search)
{
    if (m_search == search)
        return;
    m_search = search;
    m_visible.setSearch(search);
    m_people.setSearch(search);
    follow(search, m_searchChanges);
}

// Unlike the other two, this provider's own changes are not passed on: no derived property reads
// it, and openResult() asks for its order at the moment of opening.
void SidebarState::setMessages(MessageListProvider *messages)
{
    if (m_messages == messages)
        return;
    m_messages = messages;
    emit changed();
}

void SidebarState::typed(const QString &text)
{
    if (m_conversations)
        m_conversations->search(text);
    // The text is captured by value because the call runs later, and m_search is checked when it
    // runs: by then the provider may have been replaced or destroyed.
    m_timer->start(kSearchDelay, [this, text] {
        if (m_search)
            m_search->search(text);
    });
}

void SidebarState::searchNow(const QString &text)
{
    // Without this, a search still waiting from typed() would run again after this one, perhaps
    // with older text.
    m_timer->cancel();
    if (m_search)
        m_search->search(text);
}

void SidebarState::closeSearch()
{
    // Cancelled before clearing, or a waiting search would bring results back into a closed
    // search.
    m_timer->cancel();
    if (m_conversations)
        m_conversations->search(QString());
    if (m_search)
        m_search->clear();
}

void SidebarState::removeLastFilter()
{
    // last() needs a non-empty list, hence the check.
    if (m_search && !m_search->filters().isEmpty())
        m_search->removeFilter(m_search->filters().filters().last());
}

void SidebarState::addDateRange(const QDate &start, const QDate &end)
{
    if (m_search)
        m_search->addFilter(SearchFilter::dateRange(start, end));
}

void SidebarState::openConversation(const QString &handleId)
{
    if (!m_conversations)
        return;
    const auto conversation = listedWith(handleId, m_conversations->conversations());
    if (!conversation)
        return;
    m_conversations->selectConversation(*conversation);
    if (m_messages)
        m_messages->loadMessages(handleId, chatIdOf(*conversation), conversation->handle.isGroup,
                                 conversation->participants);
}

void SidebarState::openResult(int row)
{
    // QML passes the row, and it may be out of date by the time of the click, so it is checked
    // against the current matches.
    if (!m_search || !m_conversations || row < 0 || row >= m_search->conversationMatches().size())
        return;
    const ConversationMatches matches = m_search->conversationMatches().at(row);
    if (matches.hits.isEmpty())
        return;
    // The row's first hit decides the conversation; which hit to scroll to is decided separately
    // below.
    const auto target = targetFor(matches.hits.first(), m_conversations->conversations());
    // With no conversation to open, the selection stays as it is and the first hit is still marked
    // as opened.
    if (!target) {
        m_search->markResultOpened(matches.hits.first().rowid);
        return;
    }
    m_conversations->selectConversation(*target);
    // Without a message provider the order counts as newest first, which then only affects which
    // hit is marked.
    const SearchResult hit = firstOnScreen(matches.hits, !m_messages || m_messages->newestFirst());
    if (m_messages)
        m_messages->openAt(target->handle.id, hit.rowid, chatIdOf(*target), target->handle.isGroup,
                           target->participants, m_search->query());
    m_search->markResultOpened(hit.rowid);
}

// Tries the most exact match first: a listed conversation with the hit's conversation id, then the
// sender's handle, listed or newly made, then a new conversation from the conversation id alone.
// For example, a hit with conversation id "c1", not listed, and handle "ann", listed, opens the
// listed "ann".
std::optional<Conversation> SidebarState::targetFor(const SearchResult &hit,
                                                    const QList<Conversation> &listed)
{
    if (auto conversation = listedWith(hit.conversationId, listed))
        return conversation;
    if (!hit.handleId.isEmpty())
        return listedWith(hit.handleId, listed).value_or(oneToOne(hit.handleId, hit.handleService));
    if (!hit.conversationId.isEmpty())
        return oneToOne(hit.conversationId, hit.handleService);
    return std::nullopt;
}

// The hits must not be empty, as the found element is dereferenced; openResult() returns earlier
// in that case.
SearchResult SidebarState::firstOnScreen(const QList<SearchResult> &hits, bool newestFirst)
{
    const auto earlier = [](const SearchResult &a, const SearchResult &b) {
        // Equal dates fall back to the row id, so the choice does not depend on the order of the
        // hits. With row 7 at 10:00 and rows 8 and 9 at 12:00, newest first gives 9 and oldest
        // first gives 7.
        return a.date != b.date ? a.date < b.date : a.rowid < b.rowid;
    };
    return newestFirst ? *std::max_element(hits.begin(), hits.end(), earlier)
                       : *std::min_element(hits.begin(), hits.end(), earlier);
}

// Keys missing from the map read as false or empty and fall through to the next choice. Without a
// conversation provider the raw id stands in for the name.
QString SidebarState::senderOf(const QVariantMap &hit) const
{
    if (hit.value(QStringLiteral("isFromMe")).toBool())
        return QStringLiteral("You");
    const auto name = [this](const QString &handleId) {
        return m_conversations ? m_conversations->displayName(handleId) : handleId;
    };
    const QString handleId = hit.value(QStringLiteral("handleId")).toString();
    if (!handleId.isEmpty())
        return name(handleId);
    const QVariant chatName = hit.value(QStringLiteral("chatDisplayName"));
    if (!chatName.isNull() && !chatName.toString().isEmpty())
        return chatName.toString();
    return name(hit.value(QStringLiteral("conversationId")).toString());
}

QString SidebarState::highlighted(const QString &text, const QString &query, const QColor &background,
                                  const QColor &foreground) const
{
    // QColor::name() gives "#rrggbb", so any transparency in the colours is dropped.
    return SidebarTexts::highlightedHtml(text, query, background.name(), foreground.name());
}

QVariant SidebarState::selectedFilter() const
{
    // An invalid QVariant reaches QML as undefined, meaning there is no filter to offer.
    if (!m_conversations || !m_conversations->selected() || !m_search)
        return {};
    const QString id = m_conversations->selected()->handle.id;
    return QVariant::fromValue(SearchFilter::inConversation(id, m_conversations->displayName(id)));
}

QVariantList SidebarState::personFilters() const
{
    QVariantList filters;
    if (!m_conversations)
        return filters;
    for (const Conversation &conversation : m_conversations->conversations()) {
        // Groups are left out because the filter is built from a single person's handle.
        if (!conversation.handle.isGroup)
            filters.append(QVariant::fromValue(SearchFilter::fromPerson(
                conversation.handle.id, m_conversations->displayName(conversation.handle.id))));
    }
    return filters;
}

// Offers a person filter when the typed text leaves exactly one one-to-one conversation and no
// scope filter is set. Groups do not count: two groups and one person give a suggestion, two
// people give none.
QVariant SidebarState::suggestion() const
{
    if (!m_conversations || !m_search || m_conversations->query().isEmpty() ||
        m_search->filters().scopeFilter())
        return {};
    std::optional<Conversation> only;
    for (const Conversation &conversation : m_conversations->filteredConversations()) {
        if (conversation.handle.isGroup)
            continue;
        // A second person makes the choice ambiguous, so the rest need not be looked at.
        if (only)
            return {};
        only = conversation;
    }
    if (!only)
        return {};
    return QVariant::fromValue(
        SearchFilter::fromPerson(only->handle.id, m_conversations->displayName(only->handle.id)));
}

QString SidebarState::emptyReason() const
{
    return SidebarTexts::emptyReason(m_search ? m_search->filters().filters() : QList<SearchFilter>());
}

// Also waits until readiness() reports nothing and no search is running, so that the empty text
// does not show while results may still come.
bool SidebarState::nothingFound() const
{
    return m_search && m_people.rowCount() == 0 && m_search->conversationMatches().isEmpty() &&
           !m_search->readiness() && !m_search->isSearching();
}

QString SidebarState::noResultsText() const
{
    return SidebarTexts::noResults(m_search && m_search->hasAttachments(),
                                   m_conversations ? m_conversations->query() : QString());
}

QString SidebarState::peopleTitle() const
{
    return SidebarTexts::sectionTitle(QStringLiteral("People"), m_people.rowCount());
}

QString SidebarState::messagesTitle() const
{
    if (!m_search)
        return {};
    // The count is of matching conversations, the rows openResult() takes, not of single hits.
    return SidebarTexts::sectionTitle(QStringLiteral("Messages"), int(m_search->conversationMatches().size()),
                                      m_search->resultsCapped() ? QStringLiteral(" (showing first 200)")
                                                                : QString());
}
