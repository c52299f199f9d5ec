#pragma once

#include "attachment_kind.h"

#include <QDateTime>

#include <map>
#include <optional>

// The index at a glance. Read contents count each distinct file content once;
// missing and unsupported count rows.
struct AttachmentSummary {
    int indexed = 0;
    int withText = 0;
    std::map<AttachmentKind, int> byKind;
    int unreadable = 0;
    int passwordProtected = 0;
    int missing = 0;
    int unsupported = 0;
    std::optional<QDateTime> lastIndexedAt; // local time

    int notRead() const { return unreadable + passwordProtected + missing; }
    int readWithoutText() const { return indexed - withText; }
};
