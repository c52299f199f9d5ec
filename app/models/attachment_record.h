#pragma once

#include <QString>

#include <optional>

// One attachment of the library as the attachment index sees it.
struct AttachmentRecord {
    qint64 attachmentRowId = 0;
    qint64 messageRowId = 0; // the lowest row id among the messages carrying it
    QString path{};          // absolute, after path resolution
    std::optional<QString> mimeType{};
    std::optional<qint64> size{};  // bytes; only for a regular file
    std::optional<qint64> mtime{}; // ms since 1970-01-01 UTC; only for a regular file

    friend bool operator==(const AttachmentRecord &, const AttachmentRecord &) = default;
};
