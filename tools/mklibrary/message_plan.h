#pragma once

#include "chatdb/chat_db_writer.h"
#include "mklibrary/attachment_catalog.h"
#include "mklibrary/text_corpus.h"

#include <QList>

namespace mklibrary {

// What a planned message carries besides an everyday text.
enum class MessageRole : quint8 {
    Everyday,
    Special,        // one of specialTexts(), roleIndex
    Edited,         // edited after sending, with earlier versions
    Unsent,         // unsent: no text left
    UnsentWithText, // unsent, but the library still holds its text
    Attachments,    // roleCount attachment slots from roleIndex
    Forwarded,      // a second message carrying slot roleIndex
    Link,           // a link preview, slot roleIndex
    Reaction, // a reaction on target (-1: a guid no row has); roleIndex its type, 2000–2007 or 3000–3007
    Sticker,  // a sticker placed on target
    PollVote, // a vote on the poll target
    Reply,    // a reply to target; related is the conversation's previous message
    GroupEvent, // groupEventShapes() entry roleIndex
    AppMessage, // appMessageShapes() entry roleIndex
};

// The service a row was sent over when it is not its conversation's.
enum class RowService : quint8 { Conversation, Sms, Rcs, RcsLowerCase, Satellite };

struct PlannedMessage {
    chatdb::AppleNanos date = 0;
    int conversation = 0;
    int sender = -1; // -1: the owner; otherwise an index into the conversation's members
    MessageRole role = MessageRole::Everyday;
    int roleIndex = 0;
    int roleCount = 0;
    TextStorage storage = TextStorage::TextAndBody;
    bool noChat = false;         // joined to no chat
    bool inSharedChat = false;   // also joined to the partner conversation's chat
    bool nullUnsetDates = false; // date_edited / date_retracted NULL rather than 0 when unset
    bool remembered = false;     // later rows refer to it: the writer keeps what they need
    qint8 effect = -1;           // index into sendEffects(), -1 for none
    RowService service = RowService::Conversation;
    qsizetype target = -1;  // the message a reaction, sticker, vote or reply refers to
    qsizetype related = -1; // a removal: the reaction it cancels; a reply: the previous message
};

// The messages of the library in date order (ties kept in a stable order), with
// roles spread over the conversations. Deterministic for a seed.
// Without the newer columns (oldSchema) no row needs them: no emoji reactions, replies or
// effects.
QList<PlannedMessage> planMessages(quint64 seed, qint64 count, const AttachmentCatalog &catalog,
                                   bool oldSchema = false);

// Library date of midnight UTC, 1 January of a year.
chatdb::AppleNanos appleNanosOfYear(int year);

} // namespace mklibrary
