#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace chatdb {

// One card of an address book. Empty texts are stored as NULL.
struct AddressCard {
    QString firstName;
    QString middleName;
    QString lastName;
    QString nickname;
    QString organization;
    QStringList phones; // as the person typed them
    QStringList emails;
};

// Writes an AddressBook-v22.abcddb file (a Core Data store) with the given cards,
// replacing any file at that path. Throws SQLite::Exception on failure.
void writeAddressBook(const QString &path, const QList<AddressCard> &cards);

} // namespace chatdb
