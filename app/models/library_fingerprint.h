#pragma once

#include <QtGlobal>

#include <optional>

// A cheap summary of the library that changes whenever messages or attachments
// are added, edited or unsent. The maxima are absent on an empty table.
struct LibraryFingerprint {
    qint64 attachments = 0;
    std::optional<qint64> latestEdit{};
    std::optional<qint64> latestUnsend{};
    std::optional<qint64> newestAttachment{};
    std::optional<qint64> newestMessage{};

    friend bool operator==(const LibraryFingerprint &, const LibraryFingerprint &) = default;
};
