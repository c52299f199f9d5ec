#include "models/conversation_key.h"

bool ConversationKey::isGroupChatId(const QString &key)
{
    return key.startsWith(QLatin1String("chat"));
}

QString ConversationKey::of(const QString &chatIdentifier, const QString &handleAddress)
{
    if (isGroupChatId(chatIdentifier) || handleAddress.isEmpty())
        return chatIdentifier;
    return handleAddress;
}
