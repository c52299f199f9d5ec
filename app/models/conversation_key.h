#pragma once

#include <QString>

// The key of the conversation a message opens in, from its chat and handle.
namespace ConversationKey {

// Group chat identifiers begin with "chat".
bool isGroupChatId(const QString &key);

// The group chat's identifier, else the handle address when there is one, else the chat identifier.
QString of(const QString &chatIdentifier, const QString &handleAddress);

} // namespace ConversationKey
