#include "mklibrary/backup_output.h"

#include "chatdb/library_layout.h"
#include "chatdb/phone_address_book_writer.h"
#include "mklibrary/demo_cast.h"
#include "mklibrary/staged_output.h"

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace mklibrary {

namespace {

const QString kHomeDomain = QStringLiteral("HomeDomain");
const QString kMediaDomain = QStringLiteral("MediaDomain");
const QString kMacPrefix = QStringLiteral("~/Library/Messages/");
const QString kPhonePrefix = QStringLiteral("~/Library/SMS/");

// Folds the -wal file in and names attachments the way a phone stores them; returns the
// stored names, each with the file the Mac layout kept it in.
QList<QPair<QString, QString>> convertToPhoneDatabase(const chatdb::LibraryLayout &layout)
{
    QList<QPair<QString, QString>> attachments;
    SQLite::Database db(layout.database().toStdString(), SQLite::OPEN_READWRITE);
    {
        SQLite::Statement rows(db, "SELECT filename FROM attachment WHERE filename IS NOT NULL ORDER BY ROWID");
        while (rows.executeStep()) {
            const QString stored = QString::fromUtf8(rows.getColumn(0).getText());
            if (stored.startsWith(kMacPrefix))
                attachments.append({kPhonePrefix + stored.mid(kMacPrefix.size()), layout.fileFor(stored)});
        }
    }
    SQLite::Statement rename(db, "UPDATE attachment SET filename = ? || substr(filename, ?) WHERE filename LIKE ?");
    rename.bind(1, kPhonePrefix.toStdString());
    rename.bind(2, int(kMacPrefix.size()) + 1);
    rename.bind(3, (kMacPrefix + QLatin1Char('%')).toStdString());
    rename.exec();
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db.exec("PRAGMA journal_mode = DELETE");
    return attachments;
}

// What a backup holds, relative to its folder: all of it replaces an earlier backup's.
QStringList backupOutputs()
{
    QStringList names{QStringLiteral("Manifest.db"), QStringLiteral("Manifest.plist"),
                      QStringLiteral("Info.plist"), QStringLiteral("Status.plist")};
    for (int folder = 0; folder < 256; ++folder)
        names.append(QStringLiteral("%1").arg(folder, 2, 16, QLatin1Char('0')));
    return names;
}

} // namespace

GeneratorResult generateBackup(const GeneratorOptions &options, const std::optional<chatdb::BackupPassword> &password)
{
    const QString root = QDir(options.outDir).absolutePath();
    StagedOutput output(root);
    // The library is written the Mac way into a folder of its own first, then filed
    // into the backup; that folder is not part of the output.
    GeneratorOptions mac = options;
    mac.outDir = output.path() + QStringLiteral("/.library");
    GeneratorResult result = generateLibrary(mac);
    const chatdb::LibraryLayout layout{mac.outDir};
    const QList<QPair<QString, QString>> attachments = convertToPhoneDatabase(layout);

    QList<chatdb::AddressCard> cards;
    for (const CastAddressBook &book : castAddressBooks())
        cards += book.cards;
    const QString addressBook = mac.outDir + QStringLiteral("/AddressBook.sqlitedb");
    chatdb::writePhoneAddressBook(addressBook, cards);

    chatdb::BackupWriter backup(output.path(), password);
    backup.addFile(kHomeDomain, QStringLiteral("Library/SMS/sms.db"), layout.database());
    backup.addFile(kHomeDomain, QStringLiteral("Library/AddressBook/AddressBook.sqlitedb"), addressBook);
    int files = 0;
    for (const auto &[stored, file] : attachments) {
        if (!QFileInfo(file).isFile())
            continue; // missing in the library, missing in the backup
        backup.addFile(kMediaDomain, stored.mid(2), file);
        ++files;
    }
    backup.finish();
    output.commit(backupOutputs());
    result.filesWritten = files;
    result.database = root + QStringLiteral("/Manifest.db");
    result.manifest = root + QStringLiteral("/Manifest.plist");
    return result;
}

} // namespace mklibrary
