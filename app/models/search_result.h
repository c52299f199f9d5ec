#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One message hit of the library search.
struct SearchResult {
    qint64 rowid = 0;
    std::optional<QString> text{}; // absent for hits built from attachment matches
    bool isFromMe = false;
    QDateTime date{};
    QString handleId{};
    QString handleService{};
    QString conversationId{};
    std::optional<QString> chatDisplayName{}; // only for group chat conversations
    bool isEdited = false;
    std::optional<QString> attachmentInfo{};

    friend bool operator==(const SearchResult &, const SearchResult &) = default;
};
