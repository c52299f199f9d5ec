#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// Enumerations stored by name: the names listed in the enumeration's order.
template <typename Enum, std::size_t N> QString nameIn(const std::array<QString, N> &names, Enum value)
{
    return names[static_cast<std::size_t>(value)];
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueNamed(const std::array<QString, N> &names, const QString &name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name)
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}
