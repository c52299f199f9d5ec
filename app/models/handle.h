#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// One conversation partner in the sidebar: a person's address or a group chat.
// `id` is the conversation key everywhere, so identity is the id alone.
struct Handle {
    QString id{};
    QString service{};
    std::optional<QString> displayName{}; // group chats only
    bool isGroup = false;

    friend bool operator==(const Handle &a, const Handle &b) { return a.id == b.id; }
};

inline size_t qHash(const Handle &handle, size_t seed = 0) noexcept
{
    return qHash(handle.id, seed);
}

template <> struct std::hash<Handle> {
    size_t operator()(const Handle &handle) const noexcept { return qHash(handle); }
};
