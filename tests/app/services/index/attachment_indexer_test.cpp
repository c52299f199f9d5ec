/*
 * Runs an attachment indexer against the fixture's index with a made-up listing and reader, and
 * checks both the report it returns and the rows left in the database. The fixture's run() joins
 * the three, records the progress callbacks in steps and started, and waits for the end. Index,
 * counters and recorders live on between runs of one test, so a second run() sees what the first
 * left. The expected numbers rest on the order and size of batches: highest row id first, at most
 * 25 files, each batch saved as a whole. The last test checks file hashing alone.
 */
#include "services/index/attachment_indexer.h"

#include "app/services/index_fixture.h"
#include "services/diagnostics/caught_error.h"
#include "services/index/content_hash.h"
#include "services/index/index_state_error.h"

#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Holds the counts of a batch report without msPerAttachment, which differs from run to run, so
// whole lists of steps can be compared at once. In the expected steps done + remaining equals
// toRead.
struct BatchStep {
    int done, toRead, remaining;
    bool operator==(const BatchStep &) const = default;
};

class AttachmentIndexerTest : public IndexFixture {
protected:
    // Runs the indexer over the listing; the reader answers from `outcomes` by file
    // name, "read" with the name as text otherwise, half of the time asynchronously.
    IndexRunReport run(const QList<AttachmentRecord> &listing, std::function<bool()> shouldStop = [] { return false; })
    {
        const AttachmentIndexer indexer(
            [listing] { return QtFuture::makeReadyFuture(QList<AttachmentRecord>(listing)); }, index,
            [this](const QString &path) -> QFuture<AttachmentReadOutcome> {
                ++reads;
                const QString name = QFileInfo(path).fileName();
                const AttachmentReadOutcome outcome =
                    outcomes.contains(name) ? outcomes.at(name)
                                            : AttachmentReadOutcome::readText({name, AttachmentTextSource::docx, {}});
                // Odd calls answer with a finished future, even ones from the thread pool, so two
                // reads in a row cover both ways. The count goes on across runs unless a test
                // resets it.
                if (reads % 2)
                    return QtFuture::makeReadyFuture(outcome);
                return QtConcurrent::run([outcome] { return outcome; });
            });
        QFuture<IndexRunReport> future = indexer.run(
            [this](const IndexBatchProgress &p) {
                steps.append({p.done, p.toRead, p.remaining});
                EXPECT_GE(p.msPerAttachment, 0);
            },
            [this](const IndexProgress &p) { started.append(p); }, std::move(shouldStop));
        // Waiting here keeps the local indexer alive until the run has ended.
        return await(future);
    }

    // Attachments 1…count, named "<id>.pdf", not on disk unless written.
    static QList<AttachmentRecord> pdfs(int count)
    {
        QList<AttachmentRecord> listing;
        for (int id = 1; id <= count; ++id)
            listing.append(listed(id, QStringLiteral("%1.pdf").arg(id)));
        return listing;
    }

    AttachmentRecord onDisk(qint64 rowId, const QString &name, const QByteArray &bytes) const
    {
        const QString path = writeFile(name, bytes);
        return {rowId, rowId * 10, path, std::nullopt, bytes.size(), 1000};
    }

    // Gives nullopt both for a row that is not there and for a NULL hash. An empty string comes
    // back as a value, which matters because the indexer stores one for a file it could not hash.
    std::optional<QString> hashOf(qint64 rowId) const
    {
        const auto db = openIndex();
        SQLite::Statement query(*db, "SELECT content_hash FROM indexed_attachment WHERE attachment_rowid = ?");
        // qint64 is long long while int64_t is long on some platforms; without the cast the call
        // to bind could be ambiguous.
        query.bind(1, static_cast<int64_t>(rowId));
        if (!query.executeStep() || query.getColumn(0).isNull())
            return std::nullopt;
        return QString::fromUtf8(query.getColumn(0).getText());
    }

    std::map<QString, AttachmentReadOutcome> outcomes;
    int reads = 0;
    QList<BatchStep> steps;
    QList<IndexProgress> started;
};

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST_F(AttachmentIndexerTest, ReadsStoresAndFingerprintsEverythingOnTheFirstPass)
{
    // Files 1 to 4 and 6 exist, 5 is listed but absent, and 6 is of a type the indexer does not
    // read. Files 2 and 3 have the same bytes.
    const QList<AttachmentRecord> listing = {
        onDisk(1, QStringLiteral("memo.docx"), "memo bytes"),
        onDisk(2, QStringLiteral("sign.png"), "same picture"),
        onDisk(3, QStringLiteral("again.png"), "same picture"),
        onDisk(4, QStringLiteral("locked.pdf"), "locked bytes"),
        listed(5, QStringLiteral("gone.pdf"), std::nullopt, std::nullopt),
        onDisk(6, QStringLiteral("song.mp3"), "audio"),
    };
    outcomes.insert({QStringLiteral("locked.pdf"), AttachmentReadOutcome::of(AttachmentReadKind::passwordProtected)});
    outcomes.insert({QStringLiteral("gone.pdf"), AttachmentReadOutcome::of(AttachmentReadKind::missing)});

    const IndexRunReport report = run(listing);
    EXPECT_TRUE(report.completed);
    EXPECT_FALSE(report.stopped);
    EXPECT_TRUE(report.first);
    EXPECT_FALSE(report.rebuilt);
    EXPECT_FALSE(report.error);
    EXPECT_EQ(report.read, 5);
    EXPECT_EQ(report.failed, 2);

    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].pending, 5);
    EXPECT_EQ(started[0].unsupported, 1);
    EXPECT_EQ(steps, (QList<BatchStep>{{5, 5, 0}}));

    const IndexProgress after = await(index.progress());
    EXPECT_TRUE(after.firstPassComplete);
    EXPECT_EQ(after.indexed, 3);
    EXPECT_EQ(hashOf(1), sha256("memo bytes"));
    EXPECT_EQ(hashOf(2), sha256("same picture"));
    EXPECT_EQ(hashOf(3), hashOf(2));
    EXPECT_EQ(hashOf(4), sha256("locked bytes"));
    EXPECT_EQ(hashOf(5), std::nullopt); // missing files are not hashed
    EXPECT_EQ(hashOf(6), std::nullopt);
    // progress() counts rows 1, 2 and 3 as indexed; summary() gives 2, as rows 2 and 3 have the
    // same content.
    EXPECT_EQ(await(index.summary()).indexed, 2);

    // A second run finds nothing to do.
    reads = 0;
    const IndexRunReport again = run(listing);
    EXPECT_TRUE(again.completed);
    EXPECT_FALSE(again.first);
    EXPECT_EQ(again.read, 0);
    EXPECT_EQ(reads, 0);
}

TEST_F(AttachmentIndexerTest, ProgressCountsFromWhatWasReadBeforeTheRun)
{
    const QList<AttachmentRecord> listing = pdfs(42);
    await(index.sync(listing));
    ReadOutcomes earlier;
    // Ids 1 to 10 get text, 11 and 12 are missing; all twelve count as done, which leaves 42 - 12
    // = 30 pending.
    for (qint64 id = 1; id <= 12; ++id)
        earlier[id] = id <= 10 ? AttachmentReadOutcome::readText({"x", AttachmentTextSource::pdfTextLayer, {}})
                               : AttachmentReadOutcome::of(AttachmentReadKind::missing);
    await(index.saveBatch(earlier, {}));

    const IndexRunReport report = run(listing);
    EXPECT_EQ(started[0].pending, 30);
    // The count starts at 12: the first batch of 25 brings it to 37, the last 5 to 42.
    EXPECT_EQ(steps, (QList<BatchStep>{{37, 42, 5}, {42, 42, 0}}));
    EXPECT_EQ(report.read, 30);
    EXPECT_EQ(report.failed, 0);
}

TEST_F(AttachmentIndexerTest, RecognisedFilesAreSavedBeforeTheNextFileIsRead)
{
    // Newest first: 4 and 3 by text layer, 2 by recognition with pages left unread, then 1.
    outcomes.insert({QStringLiteral("2.pdf"),
                     AttachmentReadOutcome::readText({"scanned", AttachmentTextSource::pdfOcr, 0.5}, 17)});
    const IndexRunReport report = run(pdfs(4));
    EXPECT_TRUE(report.completed);
    EXPECT_EQ(report.read, 4);
    EXPECT_EQ(report.partlyRead, 1);
    // Reading file 2 by recognition closes its batch at three files, far below the limit of 25, so
    // its text is stored before file 1 is begun.
    EXPECT_EQ(steps, (QList<BatchStep>{{3, 4, 1}, {4, 4, 0}}));
    EXPECT_EQ(await(index.progress()).indexed, 4);
}

TEST_F(AttachmentIndexerTest, StopTestEndsReadingBetweenBatches)
{
    const QList<AttachmentRecord> listing = pdfs(30);
    const IndexRunReport immediately = run(listing, [] { return true; });
    EXPECT_TRUE(immediately.stopped);
    EXPECT_FALSE(immediately.completed);
    EXPECT_TRUE(immediately.first);
    EXPECT_EQ(immediately.read, 0);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_FALSE(await(index.progress()).firstPassComplete);

    // The earlier run left steps empty, so this turns true once the first batch has been reported.
    const IndexRunReport afterOne = run(listing, [this] { return !steps.isEmpty(); });
    EXPECT_TRUE(afterOne.stopped);
    EXPECT_EQ(afterOne.read, 25);
    EXPECT_EQ(await(index.progress()).pending, 5);
    EXPECT_FALSE(await(index.progress()).firstPassComplete);

    // The next run continues where this one stopped.
    const IndexRunReport rest = run(listing);
    EXPECT_TRUE(rest.completed);
    EXPECT_EQ(rest.read, 5);
    EXPECT_TRUE(await(index.progress()).firstPassComplete);
}

// Quitting stops the run in the middle of a batch: no further file is read, and
// the outcomes of the batch, the last one perhaps cut short, are not stored.
TEST_F(AttachmentIndexerTest, StopWhileReadingLeavesTheBatchPending)
{
    // The stop test is asked between files too: it turns true after the third read, long before
    // the batch of 25 is full.
    const IndexRunReport report = run(pdfs(30), [this] { return reads >= 3; });
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.read, 0);
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(steps.isEmpty());
    const IndexProgress progress = await(index.progress());
    EXPECT_EQ(progress.pending, 30);
    EXPECT_EQ(progress.indexed, 0);
}

TEST_F(AttachmentIndexerTest, EmptyLibraryCompletesTheFirstPass)
{
    const IndexRunReport report = run({});
    EXPECT_TRUE(report.completed);
    EXPECT_TRUE(report.first);
    EXPECT_EQ(report.read, 0);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(await(index.progress()).firstPassComplete);
}

TEST_F(AttachmentIndexerTest, UnusableIndexIsRebuiltWithinTheRun)
{
    // A case with sql changes the header of a valid database; one without writes its bytes as the
    // whole file.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *sql;
    } cases[] = {
        {"not SQLite", QByteArray(4096, 'x'), nullptr},
        {"newer schema", {}, "PRAGMA user_version = 9"},
        {"foreign", {}, "PRAGMA application_id = 7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        index.deleteIndex();
        QDir().mkpath(QFileInfo(index.path()).path());
        if (c.sql) {
            openIndex()->exec(c.sql);
        } else {
            // Closed at the end of this block, so the bytes are written out before the run opens
            // the file.
            QFile junk(index.path());
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write(c.bytes);
        }

        const IndexRunReport report = run(pdfs(3));
        EXPECT_TRUE(report.completed);
        EXPECT_TRUE(report.rebuilt);
        EXPECT_EQ(report.read, 3);
        // The rebuilt file carries the current schema version; a new schema version has to be
        // entered here too.
        EXPECT_EQ(openIndex()->execAndGet("PRAGMA user_version").getInt(), 3);
    }
}

TEST_F(AttachmentIndexerTest, ListingFailureEndsTheRunBeforeReading)
{
    const AttachmentIndexer indexer(
        [] {
            // The exception reaches the indexer through the future. Although it is an
            // IndexStateError, it comes from the listing and must not cause a rebuild.
            return QtConcurrent::run([]() -> QList<AttachmentRecord> { throw IndexStateError("library gone"); });
        },
        index, [](const QString &) { return QtFuture::makeReadyFuture(AttachmentReadOutcome::of({})); });
    const IndexRunReport report = await(indexer.run({}, {}, [] { return false; }));
    EXPECT_FALSE(report.completed);
    EXPECT_FALSE(report.rebuilt);
    ASSERT_TRUE(report.error);
    // The listing is fetched before the index is created, so a failed one leaves no file behind.
    EXPECT_FALSE(QFile::exists(index.path()));
}

TEST_F(AttachmentIndexerTest, ReaderFailureMakesOneFileUnreadable)
{
    // Each bad file fails in its own way: 2 throws before giving a future, 3 throws inside it, and
    // 4 gives a cancelled future without a result. Only 1 is read.
    const AttachmentIndexer indexer(
        [] { return QtFuture::makeReadyFuture(pdfs(4)); }, index,
        [](const QString &path) -> QFuture<AttachmentReadOutcome> {
            if (path.endsWith(QLatin1String("/2.pdf")))
                throw std::runtime_error("reader bug");
            if (path.endsWith(QLatin1String("/3.pdf")))
                return QtConcurrent::run([]() -> AttachmentReadOutcome { throw std::logic_error("async bug"); });
            if (path.endsWith(QLatin1String("/4.pdf"))) {
                // Cancelled without a result, as work cut off by quitting is.
                QPromise<AttachmentReadOutcome> cancelled;
                // The finished future holds no result, so the indexer has to check for one before
                // taking it.
                cancelled.start();
                cancelled.future().cancel();
                cancelled.finish();
                return cancelled.future();
            }
            return QtFuture::makeReadyFuture(AttachmentReadOutcome::readText({"ok", AttachmentTextSource::pdfOcr, {}}));
        });
    const IndexRunReport report = await(indexer.run({}, {}, [] { return false; }));
    EXPECT_TRUE(report.completed);
    EXPECT_EQ(report.read, 4);
    EXPECT_EQ(report.failed, 3);
    const IndexProgress progress = await(index.progress());
    EXPECT_EQ(progress.unreadable, 3);
    EXPECT_EQ(progress.indexed, 1);
}

TEST_F(AttachmentIndexerTest, SaveFailureEndsTheRunAndKeepsEarlierBatches)
{
    const QList<AttachmentRecord> listing = pdfs(30);
    await(index.sync(listing));
    // The table must exist before the trigger, hence the sync above. Files 30 to 6 form the first
    // batch and pass; row 3 falls in the second, of 5 to 1, and refuses the save.
    openIndex()->exec("CREATE TRIGGER refuse BEFORE UPDATE OF state ON indexed_attachment"
                      " WHEN NEW.attachment_rowid = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const IndexRunReport report = run(listing);
    EXPECT_FALSE(report.completed);
    EXPECT_TRUE(report.first);
    // A run that ends in this error reports no reads, though 25 outcomes are stored; progress()
    // below has the stored count.
    EXPECT_EQ(report.read, 0);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(CaughtError::logged(report.error).typeName, "SQLite::Exception");
    const IndexProgress progress = await(index.progress());
    EXPECT_EQ(progress.indexed, 25);
    // Rows 5 to 1 stay pending together: the refusal of row 3 undoes the whole batch.
    EXPECT_EQ(progress.pending, 5);
    EXPECT_FALSE(progress.firstPassComplete);
}

TEST_F(AttachmentIndexerTest, RowsReadWithoutFingerprintGetOneAfterReading)
{
    const QList<AttachmentRecord> listing = {onDisk(1, QStringLiteral("old.docx"), "old"),
                                             onDisk(2, QStringLiteral("vanished.docx"), "gone soon")};
    await(index.sync(listing));
    await(index.saveBatch({{1, AttachmentReadOutcome::readText({"old", AttachmentTextSource::docx, {}})},
                           {2, AttachmentReadOutcome::readText({"x", AttachmentTextSource::docx, {}})}},
                          {}));
    // Gone only after its text was saved, so it counts as read but cannot be hashed.
    QFile::remove(listing[1].path);

    const IndexRunReport report = run(listing);
    EXPECT_TRUE(report.completed);
    EXPECT_EQ(report.read, 0);
    EXPECT_EQ(hashOf(1), sha256("old"));
    EXPECT_EQ(hashOf(2), ""); // could not be hashed: never asked again
    // The empty string stands apart from NULL, so row 2 leaves the list of files still to hash.
    EXPECT_TRUE(await(index.unfingerprinted()).isEmpty());
}

using ContentHashTest = IndexFixture;

TEST_F(ContentHashTest, HashesTheStoredBytesInChunks)
{
    // Two full chunks and a rest, so hashing takes more than one round and ends on a short one.
    QByteArray large(ContentHash::kChunkBytes * 2 + 12345, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 % 251);
    const QString empty = writeFile(QStringLiteral("empty"), {});
    const QString big = writeFile(QStringLiteral("big"), large);
    const QString twin = writeFile(QStringLiteral("twin"), large);
    const QString gone = folder.filePath(QStringLiteral("gone"));

    QFuture<ContentHash::Fingerprints> future = ContentHash::ofFiles({empty, big, twin, gone, folder.path(), big});
    ASSERT_TRUE(waitFor(future));
    const ContentHash::Fingerprints hashes = future.result();
    // Six paths give five entries, as big is listed twice and the map is keyed by path.
    EXPECT_EQ(hashes.size(), 5u);
    EXPECT_EQ(hashes.at(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hashes.at(big), sha256(large));
    EXPECT_EQ(hashes.at(twin), hashes.at(big));
    EXPECT_EQ(hashes.at(gone), std::nullopt);
    EXPECT_EQ(hashes.at(folder.path()), std::nullopt);
}
