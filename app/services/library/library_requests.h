#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One conversation, optionally narrowed to a date range: what paging, positions and
// counts read. The group path is taken for a group with a chat row id; otherwise the
// key is a handle address.
struct ConversationRange {
    QString key{}; // handle address or chat identifier
    std::optional<qint64> chatRowId{};
    bool isGroup = false;
    std::optional<QDateTime> start{};
    std::optional<QDateTime> end{}; // counts up to 23:59:59 local time of its day
};

struct MessagePageRequest {
    int limit = 200;
    int offset = 0;
    bool newestFirst = true;
    // The page starts right after this message of the order, ends right before it, or
    // holds it with up to `ahead` messages before it, however deep it lies, and the
    // offset is not used; while the message is no longer in the conversation, the offset
    // is used instead.
    std::optional<qint64> after{};
    std::optional<qint64> before{};
    std::optional<qint64> around{};
    int ahead = 0;
};

// Where the library search looks: everything, or one conversation (or only what one
// person sent, anywhere), within an optional date range.
struct LibrarySearchScope {
    std::optional<QString> conversationKey{};
    bool fromPerson = false;
    std::optional<QDateTime> start{};
    std::optional<QDateTime> end{}; // counts up to 23:59:59 local time of its day
};
