#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What a row is shown as. Reactions and stickers placed on a message are folded onto
// that message and are never rows of their own, but for those whose message is not shown.
enum class MessageKind : quint8 {
    Text,       // a text and/or attachments (a reply too, with replyTo)
    GroupEvent, // a notice: someone was added, renamed the conversation, left, …
    AppMessage, // a card from an app: Apple Pay, Check In, a poll, handwriting, …
};

// Someone who reacted, replied to or took part in an event: the owner, or a handle's
// address named by the address book (the address when it has no name).
struct MessagePerson {
    bool isMe = false;
    QString handle{};
    QString name{};

    friend bool operator==(const MessagePerson &, const MessagePerson &) = default;
};

// One attachment of a message, in the order the message holds them.
struct MessageAttachment {
    QString name{}; // the name it was sent under, else the file's name; may be empty
    std::optional<QString> mimeType{};
    std::optional<QString> path{}; // absolute; absent without a file name or for a file that may not be read
    bool isSticker = false;

    friend bool operator==(const MessageAttachment &, const MessageAttachment &) = default;
};

// A reaction standing on a message (the latest of its sender on that part, not removed).
// type is the stored associated_message_type: 2000–2005 the classic six, 2006 any emoji,
// 2007 a sticker, 1000 a sticker placed on the message, 4000 a vote.
struct MessageReaction {
    qint64 rowid = 0;
    int type = 0;
    QString emoji{}; // what it shows: "❤️", the chosen emoji; empty for stickers and votes
    MessagePerson sender{};
    QDateTime date{};
    int part = 0;                         // which part of the message (its attachments and text in order)
    std::optional<QString> storedText{};  // the library's own wording ("Loved “…”"), never shown as a message
    std::optional<QString> stickerPath{}; // a sticker's file

    friend bool operator==(const MessageReaction &, const MessageReaction &) = default;
};

// The message a reply answers.
struct ReplyQuote {
    QString guid{};
    std::optional<qint64> rowid{}; // absent when the library no longer has it
    MessagePerson sender{};
    QString firstLine{}; // at most about 80 characters, "…" when cut

    friend bool operator==(const ReplyQuote &, const ReplyQuote &) = default;
};

// A change to a group conversation. The one who made it is the message's sender.
struct GroupEvent {
    int itemType = 0;
    int actionType = 0;
    std::optional<MessagePerson> other{}; // the one added or removed
    std::optional<QString> title{};       // a rename's new name; absent: the name was removed
    int shareStatus = 0;

    friend bool operator==(const GroupEvent &, const GroupEvent &) = default;
};

// A message sent by an app: which app, and the readable parts of its payload.
struct AppCard {
    QString appName{}; // "Apple Pay", "Check In", "Poll", "Handwriting", "Digital Touch", …
    QString caption{}; // may be empty (handwriting and Digital Touch have none)
    std::optional<QString> url{};
    bool isPlaceholder = false; // handwriting and Digital Touch: nothing readable to show

    friend bool operator==(const AppCard &, const AppCard &) = default;
};
