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
};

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
};

// The messages of the library in date order (ties kept in a stable order), with
// roles spread over the conversations. Deterministic for a seed.
QList<PlannedMessage> planMessages(quint64 seed, qint64 count, const AttachmentCatalog &catalog);

// Library date of midnight UTC, 1 January of a year.
chatdb::AppleNanos appleNanosOfYear(int year);

} // namespace mklibrary
