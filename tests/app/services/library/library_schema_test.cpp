// Libraries written by older versions of Messages lack columns and tables of the newer
// schema; what is there is still listed, paged, searched and exported.
#include "app/services/library_test_support.h"
#include "cli/command_line.h"
#include "services/library/database_service.h"
#include "services/library/library_connection.h"
#include "services/library/library_schema.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using LibraryTest::at;
using LibraryTest::resultOf;

namespace {

// No attributedBody, edit or unsent columns, no display names, no attachments and no
// chat members.
const char *const kOlderSchema = R"(
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, service TEXT);
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, text TEXT,
                      handle_id INTEGER DEFAULT 0, date INTEGER, is_from_me INTEGER DEFAULT 0);
CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, chat_identifier TEXT,
                   service_name TEXT);
CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);
INSERT INTO handle (ROWID, id, service) VALUES (1, 'ann@x.org', 'iMessage');
INSERT INTO chat (ROWID, guid, chat_identifier, service_name) VALUES (1, 'g1', 'ann@x.org', 'iMessage');
)";

// HOME/Library/Messages/chat.db with two messages of Ann's.
QString writeOlderLibrary(const QTemporaryDir &home)
{
    QDir(home.path()).mkpath("Library/Messages");
    const QString path = home.filePath("Library/Messages/chat.db");
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kOlderSchema);
    SQLite::Statement add(db, "INSERT INTO message (guid, text, handle_id, date, is_from_me) "
                              "VALUES (?, ?, 1, ?, ?)");
    const struct {
        const char *text;
        qint64 date;
        int fromMe;
    } rows[] = {{"hello from an old Mac", at(10), 0}, {"an old reply", at(20), 1}};
    int n = 0;
    for (const auto &row : rows) {
        add.bind(1, "m" + std::to_string(++n));
        add.bind(2, row.text);
        add.bind(3, static_cast<int64_t>(row.date));
        add.bind(4, row.fromMe);
        add.exec();
        add.reset();
        db.exec("INSERT INTO chat_message_join (chat_id, message_id) VALUES (1, " + std::to_string(n) + ")");
    }
    return path;
}

class OlderSchemaTest : public ::testing::Test {
protected:
    QString databasePath() const { return path; }

    QTemporaryDir home;
    QString path = writeOlderLibrary(home);
};

} // namespace

TEST_F(OlderSchemaTest, IsListedPagedSearchedAndExported)
{
    const DatabaseService service(databasePath());
    EXPECT_EQ(service.openProblem(), "");
    const QList<Conversation> conversations = resultOf(service.getConversations());
    ASSERT_EQ(conversations.size(), 1);
    EXPECT_EQ(conversations[0].handle.id, "ann@x.org");

    const ConversationRange range{.key = "ann@x.org"};
    QStringList paged;
    for (int offset : {0, 1}) {
        for (const Message &message : resultOf(
                 service.getMessages(range, {.limit = 1, .offset = offset, .newestFirst = false}, nullptr)))
            paged.append(message.text.value_or(QString()));
    }
    EXPECT_EQ(paged, QStringList({"hello from an old Mac", "an old reply"}));

    const QList<SearchResult> found =
        resultOf(service.searchMessages(SearchQuery::parse("old Mac"), {}, false));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(resultOf(service.listAttachments()).isEmpty());
    EXPECT_EQ(resultOf(service.libraryFingerprint()).newestMessage, 2);

    QTemporaryDir out;
    const QString file = out.filePath("ann.txt");
    ASSERT_EQ(CommandLine::run({"export", "--db", databasePath(), "--conversation", "ann@x.org", "--format",
                                "txt", "--out", file},
                               nullptr),
              0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains("hello from an old Mac") && text.contains("an old reply"))
        << text.toStdString();
}

TEST(OlderSchema, WithoutMessagesOrHandlesItIsNotAMessagesLibrary)
{
    for (const char *table : {"message", "handle"}) {
        QTemporaryDir home;
        const QString path = writeOlderLibrary(home);
        SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE).exec(std::string("DROP TABLE ") + table);
        EXPECT_THROW(LibraryConnection::openLibrary(path), NotAMessagesLibrary) << table;
    }
}
