#pragma once

#include <QHash>
#include <QString>

// Numbers with fewer digits (short codes) are never named.
inline constexpr qsizetype kMinContactPhoneDigits = 5;

// Names from the address books, keyed the way handles are matched.
struct ContactNames {
    QHash<QString, QString> phones; // digits of the number -> name
    QHash<QString, QString> emails; // address in lower case -> name
};

// Reads the address-book databases of one folder: its own file (a phone's
// AddressBook.sqlitedb first when there is one), then the file of each folder in its
// "Sources" folder (by name), a later file's name winning. Opens every file read-only;
// blocking, for a background worker. Never throws: unreadable files only leave names out.
class AddressBookReader {
public:
    static ContactNames read(const QString &folder);
};
