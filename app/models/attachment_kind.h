#pragma once

#include <QString>

#include <optional>

// The kinds of attachment whose text can be read.
enum class AttachmentKind { photo, pdf, word, excel };

// By the file name's extension alone, ignoring case; absent for any other extension.
std::optional<AttachmentKind> attachmentKindOf(const QString &path);
