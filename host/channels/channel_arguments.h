#pragma once

#include "encodable_value.h"

#include <QString>

#include <optional>

// Readers for named call arguments: nothing when the arguments are not a map,
// the key is absent or the value is of another kind.
inline std::optional<QString> textArgument(const embedding::EncodableValue &arguments,
                                           const char *key)
{
    const embedding::EncodableValue *value = arguments.find(key);
    return value ? value->toText() : std::nullopt;
}

// Integers count as numbers too.
inline std::optional<double> numberArgument(const embedding::EncodableValue &arguments,
                                            const char *key)
{
    const embedding::EncodableValue *value = arguments.find(key);
    return value ? value->toDouble() : std::nullopt;
}

inline std::optional<bool> boolArgument(const embedding::EncodableValue &arguments,
                                        const char *key)
{
    const embedding::EncodableValue *value = arguments.find(key);
    return value ? value->toBool() : std::nullopt;
}
