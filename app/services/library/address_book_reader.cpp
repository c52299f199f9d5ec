#include "services/library/address_book_reader.h"

#include "services/library/library_connection.h"
#include "services/library/phone_search.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Statement.h>

#include <memory>

namespace {

const QString kFileName = QStringLiteral("AddressBook-v22.abcddb");
// A phone's address book, as a backup holds it.
const QString kPhoneFileName = QStringLiteral("AddressBook.sqlitedb");

QStringList addressBookFiles(const QString &folder)
{
    QStringList files;
    for (const QString &name : {kPhoneFileName, kFileName}) {
        const QString own = folder + QLatin1Char('/') + name;
        if (QFileInfo(own).isFile())
            files.append(own);
    }
    const QDir sources(folder + QStringLiteral("/Sources"));
    for (const QFileInfo &source : sources.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = source.filePath() + QLatin1Char('/') + kFileName;
        if (QFileInfo(file).isFile())
            files.append(file);
    }
    return files;
}

QString textOf(SQLite::Statement &row, int column)
{
    return QString::fromUtf8(row.getColumn(column).getText());
}

// "First Last" from the parts present, else the organisation, else nothing.
QString nameOf(SQLite::Statement &row)
{
    QStringList parts;
    for (int column : {0, 1}) {
        const QString part = textOf(row, column);
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.isEmpty() ? textOf(row, 2) : parts.join(QLatin1Char(' '));
}

// Calls add(name, value) for every named row of the query; a failing query keeps what
// was read before it failed.
template <typename Add> void readNamed(SQLite::Database &db, const char *sql, const char *what, Add &&add)
{
    try {
        SQLite::Statement row(db, sql);
        while (row.executeStep()) {
            const QString name = nameOf(row);
            const QString value = textOf(row, 3);
            if (!name.isEmpty() && !value.isEmpty())
                add(name, value);
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "ContactLookup:" << what << "failed:" << error.what();
    }
}

void readFile(const QString &file, ContactNames &names)
{
    std::unique_ptr<SQLite::Database> db;
    try {
        db = LibraryConnection::open(file);
    } catch (const std::exception &error) {
        qWarning().noquote() << "ContactLookup: failed to open" << file + QLatin1Char(':') << error.what();
        return;
    }
    const bool phone = file.endsWith(kPhoneFileName);
    // ABMultiValue property 3 holds phone numbers, 4 e-mail addresses.
    readNamed(*db,
              phone ? "SELECT p.First, p.Last, p.Organization, v.value FROM ABPerson p "
                      "JOIN ABMultiValue v ON v.record_id = p.ROWID WHERE v.property = 3 AND v.value IS NOT NULL "
                      "ORDER BY v.UID"
                    : "SELECT r.ZFIRSTNAME, r.ZLASTNAME, r.ZORGANIZATION, p.ZFULLNUMBER FROM ZABCDRECORD r "
                      "JOIN ZABCDPHONENUMBER p ON p.ZOWNER = r.Z_PK WHERE p.ZFULLNUMBER IS NOT NULL",
              "_loadPhones", [&names](const QString &name, const QString &number) {
                  const QString digits = PhoneSearch::digitsOf(number);
                  if (digits.size() >= kMinContactPhoneDigits)
                      names.phones.insert(digits, name);
              });
    readNamed(*db,
              phone ? "SELECT p.First, p.Last, p.Organization, v.value FROM ABPerson p "
                      "JOIN ABMultiValue v ON v.record_id = p.ROWID WHERE v.property = 4 AND v.value IS NOT NULL "
                      "ORDER BY v.UID"
                    : "SELECT r.ZFIRSTNAME, r.ZLASTNAME, r.ZORGANIZATION, e.ZADDRESS FROM ZABCDRECORD r "
                      "JOIN ZABCDEMAILADDRESS e ON e.ZOWNER = r.Z_PK WHERE e.ZADDRESS IS NOT NULL",
              "_loadEmails", [&names](const QString &name, const QString &address) {
                  names.emails.insert(address.toLower(), name);
              });
}

} // namespace

ContactNames AddressBookReader::read(const QString &folder)
{
    ContactNames names;
    for (const QString &file : addressBookFiles(folder))
        readFile(file, names);
    return names;
}
