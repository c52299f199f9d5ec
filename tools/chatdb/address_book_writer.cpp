/*
 * Builds a new SQLite file holding contact cards, their phone numbers and their e-mail addresses.
 * writeAddressBook creates the tables, then inserts a record for each card followed by its values,
 * which point back to the record through their owner columns. Keys count up from 1 in each table,
 * and the last ones used go into Z_PRIMARYKEY at the end. Schema, rows and counters share one
 * transaction, so an exception before the commit leaves none of them behind.
 */
#include "chatdb/address_book_writer.h"

#include "chatdb/chat_db_writer.h"

#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace chatdb {

namespace {

// The final insert registers the entities with Z_MAX 0. Its numbers 22, 23 and 24 must agree with
// the constants below and with the WHERE clauses of the closing updates.
constexpr const char *kSchema = R"SQL(
CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);
CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);
CREATE TABLE ZABCDRECORD (
    Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZCONTACTINDEX INTEGER,
    ZDISPLAYFLAGS INTEGER, ZPRIVACYFLAGS INTEGER, ZCREATIONDATE TIMESTAMP,
    ZMODIFICATIONDATE TIMESTAMP, ZFIRSTNAME VARCHAR, ZMIDDLENAME VARCHAR, ZLASTNAME VARCHAR,
    ZNICKNAME VARCHAR, ZORGANIZATION VARCHAR, ZDEPARTMENT VARCHAR, ZJOBTITLE VARCHAR,
    ZTITLE VARCHAR, ZSUFFIX VARCHAR, ZSORTINGFIRSTNAME VARCHAR, ZSORTINGLASTNAME VARCHAR,
    ZNAME VARCHAR, ZUNIQUEID VARCHAR);
CREATE TABLE ZABCDPHONENUMBER (
    Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZISPRIMARY INTEGER,
    ZORDERINGINDEX INTEGER, ZOWNER INTEGER, Z22_OWNER INTEGER, ZAREACODE VARCHAR,
    ZCOUNTRYCODE VARCHAR, ZEXTENSION VARCHAR, ZFULLNUMBER VARCHAR, ZLABEL VARCHAR,
    ZLASTFOURDIGITS VARCHAR, ZLOCALNUMBER VARCHAR, ZUNIQUEID VARCHAR);
CREATE TABLE ZABCDEMAILADDRESS (
    Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZISPRIMARY INTEGER,
    ZORDERINGINDEX INTEGER, ZOWNER INTEGER, Z22_OWNER INTEGER, ZADDRESS VARCHAR,
    ZADDRESSNORMALIZED VARCHAR, ZLABEL VARCHAR, ZUNIQUEID VARCHAR);
CREATE INDEX ZABCDPHONENUMBER_ZOWNER_INDEX ON ZABCDPHONENUMBER (ZOWNER);
CREATE INDEX ZABCDEMAILADDRESS_ZOWNER_INDEX ON ZABCDEMAILADDRESS (ZOWNER);
INSERT INTO Z_PRIMARYKEY VALUES (19, 'ABCDRecord', 0, 0), (22, 'ABCDContact', 19, 0),
    (23, 'ABCDPhoneNumber', 0, 0), (24, 'ABCDEmailAddress', 0, 0);
)SQL";

constexpr int kContactEntity = 22;
constexpr int kPhoneEntity = 23;
constexpr int kEmailEntity = 24;

// Stores NULL for empty text. Both branches bind, because resetting a statement keeps its old
// bindings and a skipped field would inherit the previous card's value.
void bindOptional(SQLite::Statement &statement, int index, const QString &text)
{
    if (text.isEmpty())
        statement.bind(index);
    else
        statement.bind(index, text.toStdString());
}

// Keeps the digits as text, so leading zeros survive: "+1 555 0123" gives "15550123", whose last
// four are "0123". A number with fewer than four digits is kept whole by right(4).
QString digitsOf(const QString &number)
{
    QString digits;
    for (QChar c : number)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

// One phone number or e-mail address of a card; derived is the last four digits or the
// normalised address.
struct CardValue {
    // Unique across all cards within one table, unlike order, which restarts at 0 for each card.
    int key;
    int entity;
    int order;
    int owner;
    QString value;
    QString derived;
    QString uniqueId;
};

// Serves both the phone and the e-mail statement, so their nine placeholders must stay in the same
// order.
void insertValue(SQLite::Statement &statement, const CardValue &v)
{
    statement.bind(1, v.key);
    statement.bind(2, v.entity);
    // The first value of a card, at order 0, is the primary one.
    statement.bind(3, v.order == 0 ? 1 : 0);
    statement.bind(4, v.order);
    statement.bind(5, v.owner);
    statement.bind(6, v.owner);
    statement.bind(7, v.value.toStdString());
    statement.bind(8, v.derived.toStdString());
    statement.bind(9, v.uniqueId.toStdString());
    statement.exec();
    // SQLite rejects new bindings on a statement that has run and not been reset.
    statement.reset();
}

} // namespace

void writeAddressBook(const QString &path, const QList<AddressCard> &cards)
{
    // The schema uses plain CREATE TABLE, which would fail on tables left from an earlier run.
    QFile::remove(path);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA synchronous = OFF"); // a generated file; a crash just means writing it again
    SQLite::Transaction transaction(db);
    db.exec(kSchema);
    // Prepared only after the schema has run, because SQLite compiles a statement against existing
    // tables.
    SQLite::Statement record(db, "INSERT INTO ZABCDRECORD (Z_PK, Z_ENT, Z_OPT, ZFIRSTNAME, "
                                 "ZMIDDLENAME, ZLASTNAME, ZNICKNAME, ZORGANIZATION, ZSORTINGFIRSTNAME, "
                                 "ZSORTINGLASTNAME, ZUNIQUEID, ZCREATIONDATE, ZMODIFICATIONDATE) "
                                 "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 600000000, 700000000)");
    SQLite::Statement phone(db, "INSERT INTO ZABCDPHONENUMBER (Z_PK, Z_ENT, Z_OPT, ZISPRIMARY, "
                                "ZORDERINGINDEX, ZOWNER, Z22_OWNER, ZFULLNUMBER, ZLABEL, "
                                "ZLASTFOURDIGITS, ZUNIQUEID) VALUES (?, ?, 1, ?, ?, ?, ?, ?, "
                                "'_$!<Mobile>!$_', ?, ?)");
    SQLite::Statement email(db, "INSERT INTO ZABCDEMAILADDRESS (Z_PK, Z_ENT, Z_OPT, ZISPRIMARY, "
                                "ZORDERINGINDEX, ZOWNER, Z22_OWNER, ZADDRESS, ZADDRESSNORMALIZED, "
                                "ZLABEL, ZUNIQUEID) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, "
                                "'_$!<Home>!$_', ?)");
    // Declared outside the card loop so keys continue from card to card: two phones on the first
    // card and one on the second get 1, 2 and 3.
    int phoneKey = 0;
    int emailKey = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const AddressCard &card = cards.at(i);
        const int owner = int(i) + 1;
        // The position is part of the seed, so two cards with identical names still have different
        // seeds.
        const QString cardId =
            ChatDbWriter::stableGuid(QStringLiteral("card:%1:%2 %3 %4")
                                         .arg(owner)
                                         .arg(card.firstName, card.lastName, card.organization));
        record.bind(1, owner);
        record.bind(2, kContactEntity);
        bindOptional(record, 3, card.firstName);
        bindOptional(record, 4, card.middleName);
        bindOptional(record, 5, card.lastName);
        bindOptional(record, 6, card.nickname);
        bindOptional(record, 7, card.organization);
        // A card with only an organization sorts under it in both columns. With just a first name,
        // the sorting last name stays NULL.
        bindOptional(record, 8, card.firstName.isEmpty() ? card.organization : card.firstName);
        bindOptional(record, 9, card.lastName.isEmpty() ? card.organization : card.lastName);
        record.bind(10, (cardId + QStringLiteral(":ABPerson")).toStdString());
        record.exec();
        record.reset();
        for (qsizetype n = 0; n < card.phones.size(); ++n) {
            const QString &number = card.phones.at(n);
            insertValue(phone, {++phoneKey, kPhoneEntity, int(n), owner, number, digitsOf(number).right(4),
                                ChatDbWriter::stableGuid(cardId + number)});
        }
        for (qsizetype n = 0; n < card.emails.size(); ++n) {
            const QString &address = card.emails.at(n);
            insertValue(email, {++emailKey, kEmailEntity, int(n), owner, address, address.toLower(),
                                ChatDbWriter::stableGuid(cardId + address)});
        }
    }
    // Must follow the loop, when both counters hold the last key used. Card keys are position plus
    // one, so the card count is also their highest key; an empty list leaves all three at 0.
    db.exec("UPDATE Z_PRIMARYKEY SET Z_MAX = " + std::to_string(cards.size()) +
            " WHERE Z_ENT = 22;"
            "UPDATE Z_PRIMARYKEY SET Z_MAX = " +
            std::to_string(phoneKey) +
            " WHERE Z_ENT = 23;"
            "UPDATE Z_PRIMARYKEY SET Z_MAX = " +
            std::to_string(emailKey) + " WHERE Z_ENT = 24;");
    // Without this call the transaction's destructor would roll everything back.
    transaction.commit();
}

} // namespace chatdb
