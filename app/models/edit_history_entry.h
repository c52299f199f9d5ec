#pragma once

#include <QString>

// One earlier version of an edited message; its text is never empty.
struct EditHistoryEntry {
    QString text{};

    friend bool operator==(const EditHistoryEntry &, const EditHistoryEntry &) = default;
};
