#pragma once

#include "models/handle.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One row of the sidebar. Identity is the handle's id, whatever else differs.
struct Conversation {
    Handle handle{};
    std::optional<QDateTime> lastDate{};
    QList<QString> participants{};     // group chats only, in library order
    std::optional<qint64> chatRowId{}; // group chats only

    friend bool operator==(const Conversation &a, const Conversation &b) { return a.handle == b.handle; }
};

inline size_t qHash(const Conversation &conversation, size_t seed = 0) noexcept
{
    return qHash(conversation.handle, seed);
}

template <> struct std::hash<Conversation> {
    size_t operator()(const Conversation &conversation) const noexcept { return qHash(conversation); }
};
