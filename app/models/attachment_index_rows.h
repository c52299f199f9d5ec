#pragma once

#include "index_state.h"

#include <QString>

#include <optional>

// Its arrival means that a sync finished.
struct IndexSyncReport {};

// A unit of work for the reader or the fingerprinter.
struct PendingAttachment {
    qint64 attachmentRowId = 0;
    QString path;

    bool operator==(const PendingAttachment &) const = default;
};

// An attachment whose file could not be read, for the attachments dialog.
struct FailedAttachment {
    qint64 attachmentRowId = 0;
    qint64 messageRowId = 0;
    QString path;
    IndexState state = IndexState::pending;
    std::optional<QString> contentHash; // absent when not fingerprinted or not hashable
};
