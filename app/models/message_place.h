#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Where a message lives: enough to open its conversation at it.
struct MessagePlace {
    QString conversationId{};
    QString handleId{};
    std::optional<QDateTime> date{};
    qint64 rowid = 0;

    friend bool operator==(const MessagePlace &, const MessagePlace &) = default;
};
