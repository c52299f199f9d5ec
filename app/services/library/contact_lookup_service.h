#pragma once

#include "services/library/address_book_reader.h"
#include "services/platform/folder_grant.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// Names for handle addresses from the address books: e-mail addresses by their lower
// case, phone numbers by their digits, first exactly, then by the last 8 digits unless
// two contacts with different names share them. Lives on the UI thread; the books are
// read on a worker and the maps swapped here. Each call returns a future of its own.
class ContactLookupService : public QObject {
    Q_OBJECT
public:
    // Without a host to ask, the address books are looked for under HOME.
    explicit ContactLookupService(FolderGrant folders = FolderGrant(nullptr), QObject *parent = nullptr);

    // The library the names are for. A copied Library folder brings its own address books
    // (Application Support/AddressBook beside Messages); those are read before the
    // granted or home ones, so the window and the command line name people alike.
    void setLibraryPath(const QString &dbPath);
    // Reads the address books again (beside the library, else granted, else home);
    // nothing once seeded.
    QFuture<void> load();
    QFuture<void> loadFrom(const QString &folder);
    // Fixed made-up names for the demo library; the address books are never read after.
    void seedForDemo();

    std::optional<QString> nameForHandle(const QString &address) const;

private:
    void setNames(ContactNames names);

    FolderGrant folders_;
    QString besideLibrary_;
    ContactNames names_;
    QHash<QString, QString> suffixNames_;
    QSet<QString> ambiguousSuffixes_;
    bool seeded_ = false;
};
