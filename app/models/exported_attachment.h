#pragma once

#include "attachment_text_source.h"
#include "index_state.h"

#include <QString>

#include <optional>

// An attachment's index entry as an export shows it.
struct ExportedAttachment {
    qint64 messageRowId = 0;
    QString path;
    IndexState state = IndexState::pending;
    std::optional<QString> text;
    std::optional<AttachmentTextSource> source;
};
