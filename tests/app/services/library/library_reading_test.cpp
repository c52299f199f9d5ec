#include "app/services/library_test_support.h"
#include "services/library/database_service.h"
#include "services/library/library_change_check.h"
#include "support/qt_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using LibraryTest::at;
using LibraryTest::resultOf;

namespace {

QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// A library as Messages leaves it while running: WAL mode, the newest rows only in
// chat.db-wal.
void buildLiveLibrary(ChatDbFixture &fixture)
{
    const qint64 ann = fixture.addHandle(QStringLiteral("ann@x.org"));
    const qint64 group =
        fixture.addChat(QStringLiteral("chat1"), {ann, fixture.addHandle(QStringLiteral("b@x.org"))});
    const qint64 old = fixture.addMessage(MessageSpec().text(QStringLiteral("old news")).from(ann).at(at(1)));
    fixture.addAttachment(
        old, LibraryTest::attachment(QStringLiteral("a.png"), QStringLiteral("image/png"), "png"));
    fixture.useWal(true);
    fixture.addMessage(MessageSpec().text(QStringLiteral("fresh news")).from(ann).at(at(2)).inChat(group));
    fixture.close();
}

TEST(LibraryReading, RowsStillInTheWalAreSeen)
{
    ChatDbFixture fixture;
    buildLiveLibrary(fixture);
    ASSERT_GT(QFileInfo(fixture.databasePath() + QStringLiteral("-wal")).size(), 0);
    const DatabaseService service(fixture.databasePath());
    const QList<Conversation> conversations = resultOf(service.getConversations());
    ASSERT_EQ(conversations.size(), 2);
    EXPECT_EQ(conversations.first().handle.id, QStringLiteral("ann@x.org"));
    EXPECT_EQ(resultOf(service.searchMessages(SearchQuery::parse("fresh"), {}, false)).size(), 1);
}

// Whatever runs against a live library, its database and log files stay byte for byte.
TEST(LibraryReading, TheLibraryIsNeverWritten)
{
    ChatDbFixture fixture;
    buildLiveLibrary(fixture);
    const QString db = fixture.databasePath();
    const QByteArray before = sha256(db) + sha256(db + QStringLiteral("-wal"));
    {
        const DatabaseService service(db);
        const ConversationRange ann{.key = QStringLiteral("ann@x.org")};
        EXPECT_TRUE(service.testOpen());
        resultOf(service.getConversations());
        resultOf(service.getMessages(ann, {}, nullptr));
        resultOf(service.getMessages({.key = QStringLiteral("chat1"), .chatRowId = 1, .isGroup = true}, {},
                                     nullptr));
        resultOf(service.positionOfMessage(ann, 1, true));
        resultOf(service.placeMessages({1, 2}));
        service.countMessages(ann);
        resultOf(service.searchMessages(SearchQuery::parse("news"), {}, true));
        resultOf(service.searchMessages(SearchQuery::parse("news"), {.conversationKey = ann.key}, false));
        resultOf(service.messagesForAttachmentMatches({1, 2}, {}));
        resultOf(service.conversationIdsWithAttachments(std::nullopt, std::nullopt));
        resultOf(
            service.conversationIdsBetween(QDateTime::fromSecsSinceEpoch(0), QDateTime::currentDateTime()));
        resultOf(service.listAttachments());
        LibraryChangeCheck check([&service] { return service.libraryFingerprint(); });
        waitFor(check.start([] {}));
        waitFor(check.check());
    }
    EXPECT_EQ(sha256(db) + sha256(db + QStringLiteral("-wal")), before);
}

// Where the -shm file cannot be made (a read-only folder; here a folder in its place),
// a WAL library still opens, and still sees the rows in its -wal file when it has one.
TEST(LibraryReading, AWalLibraryOpensWhereItsShmFileCannotBeMade)
{
    ChatDbFixture settled;
    const qint64 ann = settled.addHandle(QStringLiteral("ann@x.org"));
    settled.addMessage(MessageSpec().text(QStringLiteral("hi")).from(ann).at(at(1)));
    settled.useWal(false);
    settled.close();
    ASSERT_FALSE(QFileInfo::exists(settled.databasePath() + QStringLiteral("-wal")));
    ASSERT_TRUE(QDir().mkdir(settled.databasePath() + QStringLiteral("-shm")));
    EXPECT_EQ(resultOf(DatabaseService(settled.databasePath()).getConversations()).size(), 1);

    ChatDbFixture live;
    buildLiveLibrary(live);
    QFile::remove(live.databasePath() + QStringLiteral("-shm"));
    ASSERT_TRUE(QDir().mkdir(live.databasePath() + QStringLiteral("-shm")));
    const QFuture<QList<Conversation>> listing = DatabaseService(live.databasePath()).getConversations();
    ASSERT_TRUE(waitFor(listing));
    EXPECT_EQ(listing.result().size(), 2);
}

} // namespace
