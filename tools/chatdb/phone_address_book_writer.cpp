#include "chatdb/phone_address_book_writer.h"

#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace chatdb {

namespace {

constexpr const char *kSchema = R"SQL(
CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, Last TEXT, Middle TEXT,
    FirstPhonetic TEXT, MiddlePhonetic TEXT, LastPhonetic TEXT, Organization TEXT, Department TEXT,
    Note TEXT, Kind INTEGER, Birthday TEXT, JobTitle TEXT, Nickname TEXT, Prefix TEXT, Suffix TEXT,
    FirstSort TEXT, LastSort TEXT, CreationDate INTEGER, ModificationDate INTEGER, CompositeNameFallback TEXT,
    ExternalIdentifier TEXT, ExternalModificationTag TEXT, ExternalUUID TEXT, StoreID INTEGER,
    DisplayName TEXT, ExternalRepresentation BLOB, FirstSortSection TEXT, LastSortSection TEXT,
    FirstSortLanguageIndex INTEGER DEFAULT 2147483647, LastSortLanguageIndex INTEGER DEFAULT 2147483647,
    PersonLink INTEGER DEFAULT -1, ImageURI TEXT, IsPreferredName INTEGER DEFAULT 1, guid TEXT,
    PhonemeData TEXT, AlternateBirthday TEXT, MapsData TEXT, FirstPronunciation TEXT,
    MiddlePronunciation TEXT, LastPronunciation TEXT, OrganizationPhonetic TEXT,
    OrganizationPronunciation TEXT, PreviousFamilyName TEXT, PreferredLikenessSource TEXT,
    PreferredPersonaIdentifier TEXT);
CREATE TABLE ABMultiValue (UID INTEGER PRIMARY KEY, record_id INTEGER, property INTEGER,
    identifier INTEGER, label INTEGER, value TEXT, guid TEXT);
CREATE TABLE ABMultiValueLabel (value TEXT, UNIQUE(value));
CREATE INDEX ABMultiValueRecordIDIndex ON ABMultiValue(record_id);
INSERT INTO ABMultiValueLabel (value) VALUES ('_$!<Mobile>!$_'), ('_$!<Home>!$_');
)SQL";

constexpr int kPhoneProperty = 3;
constexpr int kEmailProperty = 4;
constexpr int kMobileLabel = 1;
constexpr int kHomeLabel = 2;

} // namespace

void writePhoneAddressBook(const QString &path, const QList<AddressCard> &cards)
{
    QFile::remove(path);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Transaction transaction(db);
    db.exec(kSchema);
    SQLite::Statement person(db, "INSERT INTO ABPerson (ROWID, First, Middle, Last, Nickname, Organization, Kind, "
                                 "CreationDate, ModificationDate) VALUES (?, ?, ?, ?, ?, ?, 0, 600000000, 700000000)");
    SQLite::Statement value(db, "INSERT INTO ABMultiValue (record_id, property, identifier, label, value) "
                                "VALUES (?, ?, ?, ?, ?)");
    const auto addValue = [&value](int owner, int property, int identifier, int label, const QString &text) {
        value.bind(1, owner);
        value.bind(2, property);
        value.bind(3, identifier);
        value.bind(4, label);
        value.bind(5, text.toStdString());
        value.exec();
        value.reset();
    };
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const AddressCard &card = cards.at(i);
        const int owner = int(i) + 1;
        person.bind(1, owner);
        const QString parts[] = {card.firstName, card.middleName, card.lastName, card.nickname, card.organization};
        for (int part = 0; part < 5; ++part) {
            if (parts[part].isEmpty())
                person.bind(part + 2); // NULL, as the phone leaves an empty name part
            else
                person.bind(part + 2, parts[part].toStdString());
        }
        person.exec();
        person.reset();
        int identifier = 0;
        for (const QString &phone : card.phones)
            addValue(owner, kPhoneProperty, identifier++, kMobileLabel, phone);
        for (const QString &email : card.emails)
            addValue(owner, kEmailProperty, identifier++, kHomeLabel, email);
    }
    transaction.commit();
}

} // namespace chatdb
