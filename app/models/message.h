#pragma once

#include "models/edit_history_entry.h"
#include "models/message_extras.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One message as shown and exported. Every field has an initializer so that records
// can be built with designated initializers under -Wextra.
struct Message {
    qint64 rowid = 0;
    std::optional<QString> text{};
    bool isFromMe = false;
    QDateTime date{};
    qint64 handleRowId = 0;
    std::optional<QString> attachmentInfo{};
    std::optional<QString> attachmentPath{};
    std::optional<QString> senderName{};   // group conversations only
    std::optional<QString> senderHandle{}; // group conversations only
    std::optional<QDateTime> dateEdited{};
    std::optional<QDateTime> dateRetracted{};
    std::optional<QList<EditHistoryEntry>> editHistory{};
    std::optional<QString> sharedLinkUrl{};

    QString guid{};
    MessageKind kind = MessageKind::Text;
    std::optional<QString> service{}; // as stored: "iMessage", "SMS", "RCS", "iMessageLite", …
    // Every attachment in order; attachmentInfo describes them and attachmentPath is the
    // first one's path.
    QList<MessageAttachment> attachments{};
    QList<MessageReaction> reactions{}; // standing on this message, oldest first
    // Reactions given after this message to messages that are not shown (outside the
    // range, or gone), so that none is silently dropped.
    QList<MessageReaction> strayReactions{};
    std::optional<ReplyQuote> replyTo{};
    std::optional<GroupEvent> groupEvent{}; // kind GroupEvent
    std::optional<AppCard> app{};           // kind AppMessage
    std::optional<QString> effect{};        // the send effect's stored identifier
    bool isVoice = false;
    bool isPlayed = false;
    std::optional<int> voiceSeconds{}; // when the recording could be read

    // The text to show: nothing for an unsent message or a blank text, else the text as stored.
    QString displayText() const;
    bool isEdited() const { return dateEdited.has_value(); }
    bool isUnsent() const { return dateRetracted.has_value(); }

    friend bool operator==(const Message &, const Message &) = default;
};

// Every member may be moved as plain bytes (Qt's implicitly shared types and optionals of
// them), so a growing list of a whole conversation moves its memory instead of each record.
Q_DECLARE_TYPEINFO(Message, Q_RELOCATABLE_TYPE);
