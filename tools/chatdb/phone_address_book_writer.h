#pragma once

#include "chatdb/address_book_writer.h"

namespace chatdb {

// Writes a phone's AddressBook.sqlitedb (ABPerson, ABMultiValue with property 3 for
// phone numbers and 4 for e-mail addresses) with the given cards in order, replacing any
// file at that path. Throws SQLite::Exception on failure.
void writePhoneAddressBook(const QString &path, const QList<AddressCard> &cards);

} // namespace chatdb
