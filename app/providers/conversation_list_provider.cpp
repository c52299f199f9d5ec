#include "conversation_list_provider.h"

#include "models/search_query.h"
#include "services/library/contact_lookup_service.h"
#include "services/library/phone_search.h"
#include "settled.h"

#include <QDebug>

namespace {

QString withoutQuotes(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!SearchQuery::isQuote(c))
            kept.append(c);
    }
    return kept;
}

} // namespace

ConversationListProvider::ConversationListProvider(std::shared_ptr<const MessageLibrary> library,
                                                   ContactLookupService *contacts, QObject *parent)
    : QObject(parent), m_library(std::move(library)), m_contacts(contacts),
      m_allModel([this](const QString &id) { return displayName(id); }),
      m_filteredModel([this](const QString &id) { return displayName(id); })
{
}

QFuture<void> ConversationListProvider::loadConversations()
{
    const quint64 generation = ++m_loadGeneration;
    m_isLoading = true;
    m_error.reset();
    emit changed();
    const auto failed = [this](const std::exception_ptr &error) {
        const QString text = CaughtError::text(error);
        qWarning().noquote() << "ConversationListProvider: loadConversations failed:" << text;
        m_error = text;
        m_allModel.setConversations({});
        applyFilter();
    };
    // The conversations are read while the contact names load and shown as soon as they
    // are in, named by their addresses until the names follow.
    const QFuture<void> names = m_contacts->load();
    const QFuture<bool> shown =
        whenSettled(m_library->getConversations(), this,
                    [this, generation, failed, names](const Settled<QList<Conversation>> &listed) {
                        if (generation != m_loadGeneration)
                            return false;
                        if (listed.ok()) {
                            m_allModel.setConversations(*listed.value);
                            applyFilter();
                        } else {
                            failed(listed.error);
                        }
                        m_isLoading = false;
                        emit changed();
                        return listed.ok() && !names.isFinished();
                    });
    return whenSettled(names, this,
                       [this, generation, failed, shown](const Settled<void> &contacts) {
                           return whenSettled(
                               shown, this, [this, generation, failed, contacts](const Settled<bool> &rows) {
                                   if (generation != m_loadGeneration)
                                       return;
                                   if (!contacts.ok()) {
                                       failed(contacts.error);
                                       emit changed();
                                   } else if (rows.value.value_or(false)) {
                                       // The rows came first: show them with the names.
                                       m_allModel.setConversations(conversations());
                                       applyFilter();
                                       emit changed();
                                   }
                               });
                       })
        .unwrap();
}

void ConversationListProvider::search(const QString &text)
{
    m_query = text.trimmed();
    applyFilter();
    emit changed();
}

void ConversationListProvider::applyFilter()
{
    m_filteredModel.setConversations(filter(
        conversations(), m_query, [this](const QString &id) { return m_contacts->nameForHandle(id); }));
}

QList<Conversation> ConversationListProvider::filter(const QList<Conversation> &conversations,
                                                     const QString &query, const NameLookup &nameFor)
{
    if (query.isEmpty())
        return conversations;
    const QString needle = withoutQuotes(query).trimmed().toLower();
    QList<Conversation> kept;
    for (const Conversation &conversation : conversations) {
        const Handle &handle = conversation.handle;
        if (handle.id.toLower().contains(needle) ||
            nameFor(handle.id).value_or(QString()).toLower().contains(needle) ||
            handle.displayName.value_or(QString()).toLower().contains(needle) ||
            PhoneSearch::matches(handle.id, query))
            kept.append(conversation);
    }
    return kept;
}

std::optional<Conversation> ConversationListProvider::listed(const QString &handleId) const
{
    for (const Conversation &conversation : conversations()) {
        if (conversation.handle.id == handleId)
            return conversation;
    }
    return std::nullopt;
}

QString ConversationListProvider::displayName(const QString &handleId) const
{
    const auto group = listed(handleId);
    if (group && group->handle.isGroup)
        return group->handle.displayName.value_or(handleId);
    return m_contacts->nameForHandle(handleId).value_or(handleId);
}

void ConversationListProvider::selectConversation(const QString &handleId, const QString &service)
{
    selectConversation(
        listed(handleId).value_or(Conversation{.handle = {.id = handleId, .service = service}}));
}

void ConversationListProvider::selectConversation(const Conversation &conversation)
{
    m_selected = conversation;
    emit changed();
}

QVariantMap ConversationListProvider::conversation(const QString &handleId) const
{
    const auto found = listed(handleId);
    if (!found)
        return {};
    return {{QStringLiteral("handleId"), found->handle.id},
            {QStringLiteral("service"), found->handle.service},
            {QStringLiteral("isGroup"), found->handle.isGroup},
            {QStringLiteral("chatRowId"), found->chatRowId ? QVariant(*found->chatRowId) : QVariant()},
            {QStringLiteral("participants"), QStringList(found->participants)},
            {QStringLiteral("displayName"), displayName(handleId)}};
}
