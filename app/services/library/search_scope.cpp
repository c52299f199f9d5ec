/*
 * Builds the text and the values of a search's extra condition together, so that each placeholder
 * has its value. The fragment starts with AND and relies on the surrounding query naming the
 * message table m.
 */
#include "services/library/search_scope.h"

#include "services/library/conversation_rows.h"

std::optional<SearchScopeCondition> SearchScopeCondition::of(SQLite::Database &db,
                                                             const LibrarySearchScope &scope)
{
    using LibrarySql::idValues;
    using LibrarySql::placeholders;
    if (!scope.conversationKey)
        return SearchScopeCondition{};
    const QList<qint64> handles = ConversationRows::handlesOf(db, *scope.conversationKey);
    const std::string handleTest = "m.handle_id IN (" + placeholders(handles.size()) + ")";
    if (scope.fromPerson) {
        if (handles.isEmpty())
            return std::nullopt;
        return SearchScopeCondition{" AND " + handleTest + " AND m.is_from_me = 0", idValues(handles)};
    }
    const QList<qint64> chats = ConversationRows::chatsOf(db, *scope.conversationKey);
    if (handles.isEmpty() && chats.isEmpty())
        return std::nullopt;
    // Values must follow the order of the placeholders appended below: with two handles and one
    // chat, the handles bind as the first two and the chat as the third.
    SearchScopeCondition condition{" AND (", idValues(handles) + idValues(chats)};
    if (!handles.isEmpty())
        condition.sql += handleTest;
    if (!chats.isEmpty()) {
        condition.sql +=
            std::string(handles.isEmpty() ? "" : " OR ") +
            "m.ROWID IN (SELECT cmj.message_id FROM chat_message_join cmj WHERE cmj.chat_id IN (" +
            placeholders(chats.size()) + "))";
    }
    condition.sql += ")";
    return condition;
}
