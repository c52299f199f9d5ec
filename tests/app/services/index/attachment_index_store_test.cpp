/*
 * Checks how the attachment index treats its SQLite file: where it lies, how the schema is created
 * and migrated, which files are refused, and what happens when the file is replaced, removed or
 * locked. Most tests prepare or inspect the file through a connection of their own from
 * openIndex() and run the service's operations in between. A preparing connection is closed before
 * the service starts, except in the lock test. The first operation after a change is what triggers
 * creation, migration or refusal, so even progress(), a mere query, can write to the disk.
 */
#include "app/services/index_fixture.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The two tables of schema version 1, as an older build wrote them.
void writeVersionOne(SQLite::Database &db)
{
    // Marks the file as this application's own. With another non-zero value the store refuses the
    // file before it looks at the tables.
    db.exec("PRAGMA application_id = 1280726081");
    // Lacks the content_hash column and has no index_fact table beside it; those are what the
    // later schema versions add.
    db.exec("CREATE TABLE indexed_attachment (attachment_rowid INTEGER PRIMARY KEY, message_rowid INTEGER NOT NULL,"
            " path TEXT NOT NULL, mime_type TEXT, byte_size INTEGER, file_mtime INTEGER, extracted_text TEXT,"
            " extraction_source TEXT, extraction_conf REAL, state TEXT NOT NULL, indexed_at INTEGER)");
    db.exec("CREATE VIRTUAL TABLE attachment_text USING fts5(body)");
    // SQLite keeps this number in the file header, and the store reads from it which migration
    // steps are still due.
    db.exec("PRAGMA user_version = 1");
}

// The prefix compared is 16 characters long, underscore included, so attachment_text_data and its
// like are dropped while attachment_text, with 15, stays. substr compares literally, where LIKE
// would take the underscores as wildcards.
QStringList tablesOf(SQLite::Database &db)
{
    QStringList names;
    // Leaves out the full-text table's own shadow tables.
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table'"
                                " AND substr(name, 1, 16) != 'attachment_text_' ORDER BY name");
    while (query.executeStep())
        names.append(QString::fromUtf8(query.getColumn(0).getText()));
    return names;
}

QStringList columnsOf(SQLite::Database &db, const char *table)
{
    QStringList names;
    SQLite::Statement query(db, std::string("PRAGMA table_info(") + table + ")");
    while (query.executeStep())
        names.append(QString::fromUtf8(query.getColumn(1).getText()));
    return names;
}

int pragma(SQLite::Database &db, const char *name)
{
    return db.execAndGet(std::string("PRAGMA ") + name).getInt();
}

using AttachmentIndexStoreTest = IndexFixture;

} // namespace

TEST_F(AttachmentIndexStoreTest, IsNamedAfterTheMessagesDatabasePath)
{
    // The full name is written out so that a change in how it is derived from the path shows here:
    // an index stored under the old name would no longer be found.
    EXPECT_EQ(index.path(), folder.path() + QStringLiteral("/Larkvault/attachment-index-0e299d05560b337e.db"));

    AttachmentIndexService upper;
    // A different path string must give a different file, while the name keeps its form of 16
    // lowercase hex digits.
    upper.forDatabase(QStringLiteral("/USERS/someone/Library/Messages/chat.db"));
    EXPECT_NE(upper.path(), index.path());
    EXPECT_TRUE(QFileInfo(upper.path()).fileName().contains(QRegularExpression("^attachment-index-[0-9a-f]{16}\\.db$")));
}

TEST_F(AttachmentIndexStoreTest, FirstOperationCreatesFolderFileAndSchema)
{
    // A query on an index that does not exist yet succeeds with zero counts, and creates the file
    // on the way.
    const IndexProgress progress = await(index.progress());
    EXPECT_EQ(progress.toRead(), 0);
    EXPECT_FALSE(progress.firstPassComplete);

    const auto db = openIndex();
    EXPECT_EQ(pragma(*db, "application_id"), 1280726081);
    EXPECT_EQ(pragma(*db, "user_version"), 3);
    EXPECT_EQ(tablesOf(*db), (QStringList{"attachment_text", "index_fact", "indexed_attachment"}));
    // content_hash comes last, where ALTER TABLE also puts an added column, so fresh and migrated
    // files have the same column order.
    EXPECT_EQ(columnsOf(*db, "indexed_attachment"),
              (QStringList{"attachment_rowid", "message_rowid", "path", "mime_type", "byte_size", "file_mtime",
                           "extracted_text", "extraction_source", "extraction_conf", "state", "indexed_at",
                           "content_hash"}));
}

TEST_F(AttachmentIndexStoreTest, VersionOneFileMigratesAndKeepsItsRows)
{
    {
        // SQLite creates a missing file but not a missing folder, and the service has not run yet
        // to make it.
        QDir().mkpath(QFileInfo(index.path()).path());
        const auto db = openIndex();
        writeVersionOne(*db);
        // Positional values for the eleven columns of version 1. The statement would fail on the
        // current schema, which has twelve.
        db->exec("INSERT INTO indexed_attachment VALUES (7, 70, '/att/a.pdf', NULL, 5, 9, 'hello', 'pdfTextLayer',"
                 " NULL, 'indexed', 123)");
        db->exec("INSERT INTO attachment_text(rowid, body) VALUES (7, 'hello')");
    }
    // The migration happens inside this call, and the count comes from the row written under the
    // old schema.
    EXPECT_EQ(await(index.progress()).indexed, 1);

    const auto db = openIndex();
    EXPECT_EQ(pragma(*db, "user_version"), 3);
    EXPECT_TRUE(tablesOf(*db).contains("index_fact"));
    // "IS NULL" yields 1 when there is no fingerprint. A migrated row keeps its text but has to be
    // fingerprinted later.
    SQLite::Statement row(*db, "SELECT extracted_text, content_hash IS NULL FROM indexed_attachment WHERE "
                               "attachment_rowid = 7");
    ASSERT_TRUE(row.executeStep());
    EXPECT_STREQ(row.getColumn(0).getText(), "hello");
    EXPECT_EQ(row.getColumn(1).getInt(), 1);
}

TEST_F(AttachmentIndexStoreTest, FailedMigrationStepRollsBackAloneAndIsRetried)
{
    {
        QDir().mkpath(QFileInfo(index.path()).path());
        const auto db = openIndex();
        writeVersionOne(*db);
        db->exec("ALTER TABLE indexed_attachment ADD COLUMN content_hash TEXT"); // step 2 will collide
    }
    // The first step adds index_fact and succeeds; the second adds content_hash, which is already
    // there, and SQLite's message reaches the caller unchanged.
    EXPECT_EQ(errorOf(index.progress()), "duplicate column name: content_hash");
    const auto db = openIndex();
    // The number was 1 at the start and stops at 2, because the first step was committed together
    // with its own number. The file therefore records which step is still to be done.
    EXPECT_EQ(pragma(*db, "user_version"), 2);
    EXPECT_TRUE(tablesOf(*db).contains("index_fact"));
}

TEST_F(AttachmentIndexStoreTest, IdOfZeroIsClaimedWithoutMigrating)
{
    {
        QDir().mkpath(QFileInfo(index.path()).path());
        const auto db = openIndex();
        writeVersionOne(*db);
        db->exec("CREATE TABLE index_fact (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
        db->exec("ALTER TABLE indexed_attachment ADD COLUMN content_hash TEXT");
        db->exec("PRAGMA user_version = 3");
        // Zero is what SQLite reports for a file that was never marked. Tables and schema number
        // are complete here, so the id is the one thing missing.
        db->exec("PRAGMA application_id = 0");
    }
    // A migration would fail here: the tables it creates exist.
    EXPECT_EQ(errorOf(index.progress()), "");
    const auto db = openIndex();
    // The operation wrote the id into the file, so the next start finds it marked.
    EXPECT_EQ(pragma(*db, "application_id"), 1280726081);
    EXPECT_EQ(pragma(*db, "user_version"), 3);
}

TEST_F(AttachmentIndexStoreTest, UnusableFilesFailEveryOperationAndStayUntouched)
{
    // The first file has a wrong id; the second has the right id and a schema number one above the
    // highest known, so each case meets exactly one of the two refusals.
    const struct {
        const char *name;
        std::function<void(SQLite::Database &)> write;
        const char *error;
    } cases[] = {
        {"foreign", [](SQLite::Database &db) { db.exec("PRAGMA application_id = 1"); },
         "Not this application's index: application_id 1"},
        {"newer",
         [](SQLite::Database &db) {
             db.exec("PRAGMA application_id = 1280726081");
             db.exec("PRAGMA user_version = 4");
         },
         "Index written by a newer version of Larkvault (schema 4, this build understands 3)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the previous case, which would otherwise be written over and keep its
        // header values.
        index.deleteIndex();
        QDir().mkpath(QFileInfo(index.path()).path());
        // The connection is a temporary that ends with this statement, so the file is complete and
        // closed before its bytes are read.
        c.write(*openIndex());
        const QByteArray before = [&] {
            QFile file(index.path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // A count, a write and a search must all give the same error; none may get as far as the
        // tables.
        EXPECT_EQ(errorOf(index.progress()), c.error);
        EXPECT_EQ(errorOf(index.sync({listed(1, "a.pdf")})), c.error);
        EXPECT_EQ(errorOf(index.search(SearchQuery::parse("word"))), c.error);
        QFile file(index.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing bytes also catches changes that no query would show, such as a touched header.
        EXPECT_EQ(file.readAll(), before);
    }
}

TEST_F(AttachmentIndexStoreTest, NonSqliteFilePassesTheSqliteErrorOn)
{
    QDir().mkpath(QFileInfo(index.path()).path());
    QFile file(index.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content must not be empty: SQLite takes a file of zero bytes for a new database and
    // would simply fill it.
    file.write(QByteArray(4096, 'x'));
    // Flushes the bytes to the disk before the service opens the file.
    file.close();
    EXPECT_EQ(errorOf(index.progress()), "file is not a database");
}

TEST_F(AttachmentIndexStoreTest, DeleteRemovesTheFileAndTheNextOperationStartsAfresh)
{
    await(index.sync({listed(1, "a.pdf")}));
    index.deleteIndex();
    EXPECT_FALSE(QFileInfo::exists(index.path()));
    // The row synced before is gone and a new index was created, which gives the next
    // deleteIndex() a real file to remove.
    EXPECT_EQ(await(index.progress()).pending, 0);
    index.deleteIndex();
    index.deleteIndex(); // nothing there: no harm
}

// Connections are kept between operations; each operation still reads the file the
// path names now, as it is now.
TEST_F(AttachmentIndexStoreTest, EachOperationReadsTheFileThePathNamesNow)
{
    // Asks twice: first for the error alone and, when there is none, for the count. Both outcomes
    // become one string, so a case can expect either.
    const auto pendingOrError = [this] {
        const std::string error = errorOf(index.progress());
        return error.empty() ? "pending " + std::to_string(await(index.progress()).pending) : error;
    };
    const struct {
        const char *name;
        std::function<void()> change;
        std::string seen;
    } cases[] = {
        {"replaced by another index",
         [this] {
             // Builds a second index with two rows and moves it over the first. A connection kept
             // from before would still see the old file with one row, so "pending 2" proves that
             // the path was looked up again. ::rename replaces an existing target, which
             // QFile::rename refuses to do.
             AttachmentIndexService other;
             other.forDatabase(QStringLiteral("/elsewhere/chat.db"));
             await(other.sync({listed(1, "a.pdf"), listed(2, "b.pdf")}));
             ASSERT_EQ(::rename(QFile::encodeName(other.path()).constData(),
                                QFile::encodeName(index.path()).constData()),
                       0);
         },
         "pending 2"},
        {"removed", [this] { ASSERT_TRUE(QFile::remove(index.path())); }, "pending 0"},
        {"claimed by another application", [this] { openIndex()->exec("PRAGMA application_id = 1"); },
         "Not this application's index: application_id 1"},
        {"written by a newer version", [this] { openIndex()->exec("PRAGMA user_version = 4"); },
         "Index written by a newer version of Larkvault (schema 4, this build understands 3)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        index.deleteIndex();
        await(index.sync({listed(1, "a.pdf")}));
        // Makes sure an operation has succeeded on the old file before it changes; without that
        // there would be no kept connection to test.
        ASSERT_EQ(pendingOrError(), "pending 1");
        c.change();
        EXPECT_EQ(pendingOrError(), c.seen);
    }
}

// Another connection holding the write lock makes operations wait, not fail.
TEST_F(AttachmentIndexStoreTest, OperationsWaitForAnotherConnectionsLock)
{
    // Creates the file, its schema and one pending row while nothing is locked yet.
    await(index.sync({listed(1, "a.pdf")}));
    auto writer = openIndex();
    // An exclusive transaction keeps other writers out and, with a rollback journal, readers as
    // well.
    writer->exec("BEGIN EXCLUSIVE");
    writer->exec("UPDATE indexed_attachment SET state = 'missing'");
    // The timer fires only while the event loop of this thread runs. The operations therefore have
    // to wait on another thread; a wait on this one would hold up the very commit it waits for.
    QTimer::singleShot(300, [&writer] { writer->exec("COMMIT"); });
    // Both operations are started before either is awaited, so they begin while the lock is held.
    const QFuture<IndexProgress> reading = index.progress();
    const QFuture<void> writing = index.markFirstPassComplete();
    // The row was pending before the transaction, so a count of one missing shows that the query
    // waited for the commit and did not read the older state.
    EXPECT_EQ(await(reading).missing, 1);
    await(writing);
    EXPECT_TRUE(await(index.progress()).firstPassComplete);
}
