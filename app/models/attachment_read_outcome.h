#pragma once

#include "attachment_text_source.h"

#include <QString>

#include <optional>

// The text read out of one attachment file.
struct AttachmentText {
    QString text; // possibly empty
    AttachmentTextSource source;
    std::optional<double> confidence; // 0…1, lowest over the text; absent without confidences
};

enum class AttachmentReadKind { read, missing, couldNotOpen, passwordProtected, unsupported };

// What reading one attachment gave; only a successful read carries text.
struct AttachmentReadOutcome {
    AttachmentReadKind kind;
    std::optional<AttachmentText> text;
    // Pages without a text layer that were past the recognition limit, so not read.
    int pagesNotRead = 0;

    static AttachmentReadOutcome readText(AttachmentText text, int pagesNotRead = 0)
    {
        return {AttachmentReadKind::read, std::move(text), pagesNotRead};
    }
    static AttachmentReadOutcome of(AttachmentReadKind kind) { return {kind, std::nullopt, 0}; }
};
