#include "app/services/library_test_support.h"
#include "services/library/database_service.h"
#include "services/library/library_change_check.h"
#include "support/qt_print.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// Every file beside the library: name, bytes and modification time.
QStringList folderState(const QString &db)
{
    QStringList state;
    const QDir folder = QFileInfo(db).dir();
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        state.append(file.fileName() + QLatin1Char(' ') + QString::fromLatin1(sha256(file.filePath()).toHex()) +
                     QLatin1Char(' ') + QString::number(file.lastModified().toMSecsSinceEpoch()));
    return state;
}

// Whatever runs against a library, nothing in its folder is created or changed: not
// the database, not its -wal, not its -shm (not even the wal-index in it), whether
// the library has both, a -wal alone, or neither; and rows still in the -wal are read.
TEST(LibraryReading, TheLibraryFolderIsNeverWritten)
{
    const struct {
        const char *shape;
        bool keepShm;
        bool keepWal;
    } shapes[] = {{"-wal and -shm", true, true}, {"-wal without -shm", false, true}, {"neither", false, false}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.shape);
        ChatDbFixture fixture;
        buildLiveLibrary(fixture);
        const QString db = fixture.databasePath();
        ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-shm")));
        if (!shape.keepShm)
            QFile::remove(db + QStringLiteral("-shm"));
        if (!shape.keepWal)
            QFile::remove(db + QStringLiteral("-wal"));
        QTemporaryDir cache;
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        const QStringList before = folderState(db);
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
            const int fresh = int(resultOf(service.searchMessages(SearchQuery::parse("fresh"), {}, false)).size());
            EXPECT_EQ(fresh, shape.keepWal ? 1 : 0) << "the rows in the -wal are read";
            resultOf(service.searchMessages(SearchQuery::parse("news"), {.conversationKey = ann.key}, true));
            resultOf(service.messagesForAttachmentMatches({1, 2}, {}));
            resultOf(service.conversationIdsWithAttachments(std::nullopt, std::nullopt));
            resultOf(service.conversationIdsBetween(QDateTime::fromSecsSinceEpoch(0),
                                                    QDateTime::currentDateTime()));
            resultOf(service.listAttachments());
            LibraryChangeCheck check([&service] { return service.libraryFingerprint(); });
            waitFor(check.start([] {}));
            waitFor(check.check());
        }
        EXPECT_EQ(folderState(db), before);
        qputenv("XDG_CACHE_HOME", oldCache);
    }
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
