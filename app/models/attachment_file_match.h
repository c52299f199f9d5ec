#pragma once

#include "attachment_text_source.h"

#include <QList>
#include <QString>

#include <optional>

// One copy of a matching file content: an attachment row and its message.
struct AttachmentCopy {
    qint64 attachmentRowId = 0;
    qint64 messageRowId = 0;
    QString path;

    bool operator==(const AttachmentCopy &) const = default;
};

// One distinct file content that matched an attachment search.
struct AttachmentFileMatch {
    QList<AttachmentCopy> copies; // newest attachment row first
    std::optional<AttachmentTextSource> source;
    QString snippet;
    double score = 0; // best bm25 among the copies; lower is better
    bool exactPhrase = false;
    bool allInOneLine = false;
    int occurrences = 0;

    bool operator==(const AttachmentFileMatch &) const = default;

    QList<qint64> attachmentRowIds() const
    {
        QList<qint64> ids;
        for (const auto &copy : copies)
            ids.append(copy.attachmentRowId);
        return ids;
    }
};
