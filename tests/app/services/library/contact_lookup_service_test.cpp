/*
 * Checks how phone numbers and e-mail addresses are turned into names from address book databases.
 * Each test writes small SQLite books into temporary folders, loads them and waits for the future,
 * because names can be asked for only once the load is done. The first tests pass a folder
 * directly and cover matching, the merging of several books and reloading. The later ones swap
 * HOME for a temporary folder to cover which book load() picks, and how the demo names keep a load
 * from replacing them.
 */
#include "services/library/contact_lookup_service.h"

#include "models/demo_contacts.h"
#include "services/platform/folder_grant.h"
#include "support/event_loop.h"
#include "support/qt_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

namespace {

// A null name part is written as NULL and an empty one as an empty string; the tests use both,
// since real records may hold either.
struct Person {
    const char *first = nullptr;
    const char *last = nullptr;
    const char *organization = nullptr;
    QStringList phones{};
    QStringList emails{};
};

// An address book with the tables and columns of the real file (only those read, plus
// a few neighbours).
void writeBook(const QString &path, const QList<Person> &people, bool withEmails = true)
{
    QDir().mkpath(QFileInfo(path).path());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The books are thrown away after the test, so waiting for the disk would only cost time.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("CREATE TABLE ZABCDRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZFIRSTNAME VARCHAR, "
            "ZMIDDLENAME VARCHAR, ZLASTNAME VARCHAR, ZNICKNAME VARCHAR, ZORGANIZATION VARCHAR)");
    db.exec("CREATE TABLE ZABCDPHONENUMBER (Z_PK INTEGER PRIMARY KEY, ZOWNER INTEGER, ZFULLNUMBER VARCHAR, "
            "ZLABEL VARCHAR)");
    if (withEmails)
        db.exec("CREATE TABLE ZABCDEMAILADDRESS (Z_PK INTEGER PRIMARY KEY, ZOWNER INTEGER, ZADDRESS VARCHAR, "
                "ZADDRESSNORMALIZED VARCHAR, ZLABEL VARCHAR)");
    // The bind call without a value stores NULL; the text overload needs a real string.
    const auto bindText = [](SQLite::Statement &statement, int index, const char *text) {
        if (text)
            statement.bind(index, text);
        else
            statement.bind(index);
    };
    // Owners count from 1 in list order, and the phone and e-mail rows point back to their person
    // by this number.
    int owner = 0;
    for (const Person &person : people) {
        ++owner;
        SQLite::Statement record(
            db, "INSERT INTO ZABCDRECORD (Z_PK, Z_ENT, ZFIRSTNAME, ZLASTNAME, ZORGANIZATION) "
                "VALUES (?, 22, ?, ?, ?)");
        record.bind(1, owner);
        bindText(record, 2, person.first);
        bindText(record, 3, person.last);
        bindText(record, 4, person.organization);
        record.exec();
        // The numbered parameter ?2 is used twice in the e-mail insert, so one bound value fills
        // both the address as written and its lower-case form.
        const std::pair<const char *, QStringList> numbersAndAddresses[] = {
            {"INSERT INTO ZABCDPHONENUMBER (ZOWNER, ZFULLNUMBER, ZLABEL) VALUES (?1, ?2, '_$!<Mobile>!$_')",
             person.phones},
            {"INSERT INTO ZABCDEMAILADDRESS (ZOWNER, ZADDRESS, ZADDRESSNORMALIZED) VALUES (?1, ?2, "
             "lower(?2))",
             person.emails},
        };
        for (const auto &[sql, values] : numbersAndAddresses) {
            for (const QString &value : values) {
                // Prepared only when there is a value to insert. A book written without the e-mail
                // table therefore works as long as its people have no e-mails; preparing the
                // insert earlier would throw.
                SQLite::Statement insert(db, sql);
                insert.bind(1, owner);
                insert.bind(2, value.toStdString());
                insert.exec();
            }
        }
    }
}

// A string view need not end in a zero byte, so its size is passed along.
QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

QString bookIn(const QString &folder)
{
    return folder + QStringLiteral("/AddressBook-v22.abcddb");
}

QByteArray checksum(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The people are chosen so that their numbers collide. Ann and Bob both end in 25550143, so that
// suffix alone names nobody, while the full digits still tell them apart.
TEST(ContactLookupServiceTest, MatchesEmailsDigitsAndUnambiguousSuffixes)
{
    QTemporaryDir folder;
    writeBook(bookIn(folder.path()),
              {
                  {"Anna", "Berg", nullptr, {"0171 2345678"}},
                  {"Ann", "Lee", nullptr, {"+1 (202) 555-0143"}},
                  {"Bob", "Stone", nullptr, {"+44 20 2555 0143"}},
                  {"Short", "Code", nullptr, {"1234"}},
                  {nullptr, nullptr, "Harbor Street Dental", {"+1 617 555 0110"}},
                  {"Cher", "", "Ignored Records Ltd", {"+1 310 555 0101"}},
                  {nullptr, nullptr, nullptr, {"+1 999 555 0000"}, {"nobody@example.com"}},
                  {"Priya", "Raman", nullptr, {}, {"Priya.Raman@Example.com"}},
                  {"Five", "Digits", nullptr, {"55501"}},
              });
    ContactLookupService contacts;
    ASSERT_TRUE(waitFor(contacts.loadFrom(folder.path())));

    // Anna's 01712345678 and the handle 491712345678 share the last eight digits 12345678 and no
    // other record ends so, which makes the match valid. Four digits are too few to match even
    // exactly, five are enough. An organization is used only for a record without a person's name,
    // so Cher keeps hers, and her empty last name leaves no trailing space.
    const struct {
        const char *handle;
        std::optional<QString> name;
    } cases[] = {
        {"+491712345678", "Anna Berg"}, // national form with trunk zero, same last 8 digits
        {"+12025550143", "Ann Lee"},    // exact digits win over the ambiguous suffix
        {"442025550143", "Bob Stone"},
        {"+33 2 2555 0143", std::nullopt}, // only the shared suffix: ambiguous
        {"1234", std::nullopt},            // short code
        {"55501", "Five Digits"},
        {"+16175550110", "Harbor Street Dental"},
        {"+13105550101", "Cher"},
        {"+19995550000", std::nullopt}, // a record without any name
        {"nobody@example.com", std::nullopt},
        {"PRIYA.raman@example.COM", "Priya Raman"},
        {"someone@example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(contacts.nameForHandle(c.handle), c.name) << c.handle;
}

// Five books, one of them corrupt, and a stray file lie in one folder. Later books replace single
// entries and not the whole: the main book loses its phone to A and its e-mail to B, but "Only
// Main" stays.
TEST(ContactLookupServiceTest, ReadsEverySourceReadOnlyAndTheLaterFileWins)
{
    QTemporaryDir folder;
    const QString main = bookIn(folder.path());
    writeBook(main, {{"Old", "Name", nullptr, {"+1 415 555 0172"}, {"shared@example.com"}},
                     {"Only", "Main", nullptr, {"+1 212 555 0100"}}});
    writeBook(bookIn(folder.filePath("Sources/A")), {{"New", "Name", nullptr, {"+1 (415) 555-0172"}}});
    writeBook(bookIn(folder.filePath("Sources/B")),
              {{"Last", "Source", nullptr, {}, {"Shared@Example.com"}}});
    // Without the e-mail table this book must still give its phone numbers.
    writeBook(bookIn(folder.filePath("Sources/C")), {{"No", "Emails", nullptr, {"+1 303 555 0199"}}}, false);
    QDir().mkpath(folder.filePath("Sources/D"));
    // A file that is no database must be passed over without failing the load or losing names from
    // the other books.
    QFile corrupt(bookIn(folder.filePath("Sources/D")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("not a database at all");
    corrupt.close();
    QFile stray(folder.filePath("Sources/notes.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    // Taken after the book is written and before it is loaded, so a later difference could only
    // come from reading it.
    const QByteArray before = checksum(main);

    ContactLookupService contacts;
    ASSERT_TRUE(waitFor(contacts.loadFrom(folder.path())));

    EXPECT_EQ(contacts.nameForHandle("+14155550172"), QString("New Name"));
    EXPECT_EQ(contacts.nameForHandle("shared@example.com"), QString("Last Source"));
    EXPECT_EQ(contacts.nameForHandle("+12125550100"), QString("Only Main"));
    EXPECT_EQ(contacts.nameForHandle("+13035550199"), QString("No Emails"));
    EXPECT_EQ(checksum(main), before);
    // A write-ahead log left beside the book would mean that reading it had touched the user's
    // folder.
    EXPECT_FALSE(QFile::exists(main + "-wal"));
}

// The second load finds no folder at all. It must still finish, and must drop the old names
// instead of keeping them. The handle lacks the country code and matches by its last eight digits,
// 55550172.
TEST(ContactLookupServiceTest, LoadingAgainReplacesTheNames)
{
    QTemporaryDir first;
    QTemporaryDir second;
    writeBook(bookIn(first.path()), {{"Gone", "Later", nullptr, {"+1 415 555 0172"}}});
    ContactLookupService contacts;
    ASSERT_TRUE(waitFor(contacts.loadFrom(first.path())));
    EXPECT_EQ(contacts.nameForHandle("4155550172"), QString("Gone Later"));

    ASSERT_TRUE(waitFor(contacts.loadFrom(second.path() + "/missing")));
    EXPECT_EQ(contacts.nameForHandle("4155550172"), std::nullopt);
}

// Points HOME at a temporary folder whose book gives the first demo phone number to "Real Person".
// The name returned for that number thus tells which source was used.
class ContactLookupLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before it is replaced, so that TearDown can put it back for the tests that follow
        // in the same process.
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toUtf8());
        writeBook(bookIn(home_.filePath("Library/Application Support/AddressBook")),
                  {{"Real", "Person", nullptr, {text(demo_contacts::kPhones[0].address)}}});
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome_);
    }

    QTemporaryDir home_;
    QByteArray savedHome_;
};

TEST_F(ContactLookupLoadTest, LoadReadsTheHomeAddressBook)
{
    ContactLookupService contacts;
    ASSERT_TRUE(waitFor(contacts.load()));
    EXPECT_EQ(contacts.nameForHandle(text(demo_contacts::kPhones[0].address)), QString("Real Person"));
}

// A copied Library folder names people from its own address books, wherever it lies; one
// without them falls back to the user's.
TEST_F(ContactLookupLoadTest, ACopiedLibraryIsNamedFromTheAddressBooksBesideIt)
{
    // The same number has another name here, so a lookup that still went to HOME would show up as
    // "Real Person".
    QTemporaryDir copy;
    writeBook(bookIn(copy.filePath("Library/Application Support/AddressBook")),
              {{"Copied", "Friend", nullptr, {text(demo_contacts::kPhones[0].address)}}});
    ContactLookupService contacts;
    // Only the path counts: no chat.db is created. The address books are looked for from the
    // Library folder above Messages, and the path must be set before load().
    contacts.setLibraryPath(copy.filePath("Library/Messages/chat.db"));
    ASSERT_TRUE(waitFor(contacts.load()));
    EXPECT_EQ(contacts.nameForHandle(text(demo_contacts::kPhones[0].address)), QString("Copied Friend"));

    // Nothing lies beside this path, so the same object, loaded again, must give up "Copied
    // Friend" and return to the book under HOME.
    QTemporaryDir bare;
    contacts.setLibraryPath(bare.filePath("Messages/chat.db"));
    ASSERT_TRUE(waitFor(contacts.load()));
    EXPECT_EQ(contacts.nameForHandle(text(demo_contacts::kPhones[0].address)), QString("Real Person"));
}

TEST_F(ContactLookupLoadTest, DemoSeedNamesTheDemoPeopleAndBlocksLoading)
{
    ContactLookupService contacts;
    // Started before the seeding and waited for after it, so the load may end on either side of
    // it; its result must not overwrite the demo names in either case. The load after that must
    // change nothing either.
    const QFuture<void> pending = contacts.load();
    contacts.seedForDemo();
    ASSERT_TRUE(waitFor(pending));
    ASSERT_TRUE(waitFor(contacts.load()));

    // The first entry is also in the HOME book as "Real Person", so this loop fails if either load
    // got through. The added country code and the upper-case e-mails show that demo names are
    // matched as loosely as loaded ones.
    for (const auto &entry : demo_contacts::kPhones)
        EXPECT_EQ(contacts.nameForHandle("+1" + text(entry.address)), text(entry.name));
    for (const auto &entry : demo_contacts::kEmails)
        EXPECT_EQ(contacts.nameForHandle(text(entry.address).toUpper()), text(entry.name));
}

} // namespace
