#pragma once

#include "chatdb/address_book_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mklibrary {

// One row of the handle table, with the names a contact lookup should give it.
struct CastHandle {
    QString address;
    QString service;
    QString country;
    std::optional<QString> demoName;        // from the demo seed
    std::optional<QString> addressBookName; // from the generated address books
};

// One conversation of the demo: a person (one handle) or a group.
struct CastConversation {
    QString label;
    bool group = false;
    QList<int> members;  // indexes into handles(); one entry for a person
    bool hasChat = true; // false: its messages belong to no chat
    QString chatIdentifier;
    QString service = QStringLiteral("iMessage");
    std::optional<QString> displayName;
    QStringList languages{QStringLiteral("en")};
    double weight = 1;    // share of all messages
    int firstYear = 2019; // active from the start of this year
    int lastYear = 2025;  // to the middle of this year at the latest
    double ownerShare = 0.45;
    enum class Voice { Everyday, Appointments, Codes } voice = Voice::Everyday;
};

struct CastAddressBook {
    QString folder; // below the AddressBook folder; empty for the main file
    QList<chatdb::AddressCard> cards;
};

const QList<CastHandle> &castHandles();
const QList<CastConversation> &castConversations();
const QList<CastAddressBook> &castAddressBooks();

// Conversations whose messages are also joined to another conversation's chat
// (the same person under another service): pairs of conversation indexes.
QList<QPair<int, int>> sharedChatPairs();

} // namespace mklibrary
