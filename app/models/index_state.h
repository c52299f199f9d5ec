#pragma once

#include <QString>

#include <optional>

// The reading state of one attachment in the index; stored by its name.
enum class IndexState { pending, indexed, missing, unreadable, passwordProtected, unsupported };

QString nameOf(IndexState state);
// Absent for a text that names no state.
std::optional<IndexState> indexStateNamed(const QString &name);
