/*
 * Follows attachment rows through their life in the index: sync() takes a complete listing and
 * adds, resets or drops rows, pendingBatch() hands out what is to be read, saveBatch() stores the
 * outcomes, and summaries, failures and exports are read back from that. Most tests sync first,
 * since outcomes are saved for rows that exist. Stored values are checked through separate
 * connections, in the row itself and in the full-text table, which have to change together. A few
 * tests also edit the file directly to produce states that the service would not write itself.
 */
#include "app/services/index_fixture.h"

#include <SQLiteCpp/Statement.h>

#include <QVariantMap>

#include <functional>
#include <string_view>

namespace {

class AttachmentIndexSyncTest : public IndexFixture {
protected:
    // Every column of one row, NULL as an invalid QVariant; empty when there is no row.
    QVariantMap rowOf(qint64 rowId) const
    {
        // Opens a new connection for each call, so the result is what has been committed to the
        // file and not something the service still holds.
        const auto db = openIndex();
        SQLite::Statement query(*db, "SELECT * FROM indexed_attachment WHERE attachment_rowid = ?");
        // qint64 and int64_t can be different types of the same size, which would make the choice
        // of bind() overload ambiguous.
        query.bind(1, static_cast<int64_t>(rowId));
        QVariantMap row;
        if (!query.executeStep())
            return row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            // Values come back as text whatever their type, so tests compare a number with a
            // string such as "30" or convert it first.
            const SQLite::Column column = query.getColumn(i);
            row.insert(QString::fromUtf8(column.getName()),
                       column.isNull() ? QVariant() : QVariant(QString::fromUtf8(column.getText())));
        }
        return row;
    }

    bool hasFullText(qint64 rowId) const
    {
        // Looks in the search table, where a row shares its id with the attachment. That is
        // separate from the extracted_text column: a row can have text there and none here.
        const auto db = openIndex();
        SQLite::Statement query(*db, "SELECT 1 FROM attachment_text WHERE rowid = ?");
        query.bind(1, static_cast<int64_t>(rowId));
        return query.executeStep();
    }

    QByteArray fileBytes() const
    {
        // A file that cannot be opened gives an empty array, the same as an empty file.
        QFile file(index.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The source defaults to docx whatever the file is called, so a test that leaves it out finds
    // "docx" stored even for a .pdf.
    static AttachmentReadOutcome text(const QString &text, AttachmentTextSource source = AttachmentTextSource::docx,
                                      std::optional<double> confidence = std::nullopt)
    {
        return AttachmentReadOutcome::readText({text, source, confidence});
    }

    static AttachmentReadOutcome of(AttachmentReadKind kind) { return AttachmentReadOutcome::of(kind); }
};

} // namespace

TEST_F(AttachmentIndexSyncTest, FirstSyncAddsPendingAndUnsupportedRows)
{
    await(index.sync({listed(1, "photo.JPG"), listed(2, "scan.pdf"), listed(3, "archive.zip", std::nullopt,
                                                                                std::nullopt)}));
    const IndexProgress progress = await(index.progress());
    EXPECT_EQ(progress.pending, 2);
    EXPECT_EQ(progress.unsupported, 1);
    // Just the two pending rows are left to read; the archive is settled by the sync alone.
    EXPECT_EQ(progress.toRead(), 2);
    const QVariantMap row = rowOf(3);
    // The listing gives attachment 3 the message id 30, ten times its own, so a mix-up of the two
    // ids would show.
    EXPECT_EQ(row["message_rowid"], "30");
    EXPECT_EQ(row["path"], "/att/archive.zip");
    EXPECT_EQ(row["mime_type"], "application/octet-stream");
    // An unknown size or time is stored as NULL and not as zero, which would look like a real
    // value.
    EXPECT_FALSE(row["byte_size"].isValid());
    EXPECT_FALSE(row["file_mtime"].isValid());
}

TEST_F(AttachmentIndexSyncTest, UnchangedListingWritesNothing)
{
    // The second file has neither size nor time, so the comparison must also treat two absent
    // values as equal.
    const QList<AttachmentRecord> listing = {listed(1, "a.pdf"), listed(2, "gone.pdf", std::nullopt, std::nullopt)};
    await(index.sync(listing));
    // Puts a read row between the two syncs, so the second one has something to lose if it wrongly
    // resets rows.
    await(index.saveBatch({{1, text("words")}}, {{1, QStringLiteral("h1")}}));
    const QByteArray before = fileBytes();
    await(index.sync(listing));
    // Stricter than comparing rows: even writing the same values again would change the file.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(rowOf(1)["state"], "indexed");
}

// The listing is compared by one fingerprint, hashed piece by piece: a change anywhere
// in a long listing, or at the end of a path longer than a piece, is still seen.
TEST_F(AttachmentIndexSyncTest, ChangesAnywhereInALongListingAreSeen)
{
    QList<AttachmentRecord> listing;
    for (int i = 1; i <= 400; ++i)
        listing.append(listed(i, QStringLiteral("folder-%1/%2.pdf").arg(i).arg(QString(60, QLatin1Char('n')))));
    // Gives row 401 a path of 12004 characters, the one whose last character is changed further
    // down.
    listing.append(listed(401, QString(12000, QLatin1Char('p')) + QStringLiteral(".pdf")));
    // "row" is a position in the list, which starts at 0, while ids start at 1: position 400 is
    // attachment 401. The changes are kept as small as one character, for instance ".pdf" becoming
    // ".pdg".
    const struct {
        const char *name;
        qsizetype row;
        std::function<void(AttachmentRecord &)> change;
        const char *column;
    } cases[] = {
        {"size of the last row", 400, [](AttachmentRecord &row) { row.size = 7; }, "byte_size"},
        {"size of a middle row", 200, [](AttachmentRecord &row) { row.size = 7; }, "byte_size"},
        {"end of a long path", 400, [](AttachmentRecord &row) { row.path.back() = QLatin1Char('g'); }, "path"},
        {"end of a middle path", 150, [](AttachmentRecord &row) { row.path.chop(1); }, "path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh index, so the first sync stores the unchanged listing and
        // the second has one difference to find.
        index.deleteIndex();
        await(index.sync(listing));
        QList<AttachmentRecord> changed = listing;
        c.change(changed[c.row]);
        await(index.sync(changed));
        const QString stored = rowOf(changed[c.row].attachmentRowId)[QString::fromLatin1(c.column)].toString();
        // The column is compared through string_view because comparing two char pointers would
        // compare addresses. For a size case the expected value is the number as text, as rowOf()
        // returns it.
        EXPECT_EQ(stored, c.column == std::string_view("path") ? changed[c.row].path
                                                              : QString::number(*changed[c.row].size));
    }
}

TEST_F(AttachmentIndexSyncTest, ChangedFileReturnsToPendingAndLosesWhatWasRead)
{
    const struct {
        const char *name;
        std::optional<qint64> size;
        std::optional<qint64> mtime;
    } changes[] = {{"size", 101, 1000}, {"time", 100, 2000}, {"gone", std::nullopt, std::nullopt}};
    // Size and time are changed one at a time, so each has to be noticed without the other. A file
    // that is gone also goes back to pending: the sync does not mark it missing, that state comes
    // from a later read.
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        index.deleteIndex();
        await(index.sync({listed(1, "a.pdf")}));
        // Fills all the columns that must be empty afterwards, the confidence included; otherwise
        // the check for NULL would prove nothing.
        await(index.saveBatch({{1, text("words", AttachmentTextSource::pdfOcr, 0.5)}}, {{1, QStringLiteral("h1")}}));
        ASSERT_TRUE(hasFullText(1));

        await(index.sync({listed(1, "a.pdf", change.size, change.mtime)}));
        const QVariantMap row = rowOf(1);
        EXPECT_EQ(row["state"], "pending");
        for (const char *cleared : {"extracted_text", "extraction_source", "extraction_conf", "indexed_at",
                                    "content_hash"})
            EXPECT_FALSE(row[cleared].isValid()) << cleared;
        // The search entry has to go with the text, or a search would still find words of the
        // former content.
        EXPECT_FALSE(hasFullText(1));
    }
}

TEST_F(AttachmentIndexSyncTest, AttachmentLeavingTheListingLosesItsRowAndText)
{
    await(index.sync({listed(1, "a.pdf"), listed(2, "b.pdf")}));
    await(index.saveBatch({{1, text("one")}, {2, text("two")}}, {}));
    // A listing is the whole truth and not an addition: attachment 1 is removed because it is not
    // named, while the text already read for 2 stays.
    await(index.sync({listed(2, "b.pdf")}));
    EXPECT_TRUE(rowOf(1).isEmpty());
    EXPECT_FALSE(hasFullText(1));
    EXPECT_TRUE(hasFullText(2));
}

TEST_F(AttachmentIndexSyncTest, StaleUnsupportedRowOfReadableKindBecomesPending)
{
    await(index.sync({listed(1, "a.webp"), listed(2, "b.bmp")}));
    // As an index left by an earlier version: rows it did not read, and no record of its listing.
    openIndex()->exec("UPDATE indexed_attachment SET state = 'unsupported'");
    // Needed because an unchanged listing is recognised and skipped; with the record still there,
    // the next sync would not look at the rows.
    openIndex()->exec("DELETE FROM index_fact");
    await(index.sync({listed(1, "a.webp"), listed(2, "b.bmp")}));
    EXPECT_EQ(rowOf(1)["state"], "pending");
    // Row 1 shows that a kind the index can read is taken up again; row 2 shows that this does not
    // happen to every unsupported row.
    EXPECT_EQ(rowOf(2)["state"], "unsupported");
}

TEST_F(AttachmentIndexSyncTest, PendingBatchGivesTheNewest25)
{
    QList<AttachmentRecord> listing;
    for (int id = 1; id <= 30; ++id)
        listing.append(listed(id, QStringLiteral("%1.png").arg(id)));
    await(index.sync(listing));
    // Takes one row out near the top, so the batch has to skip it and not merely count down from
    // 30.
    await(index.saveBatch({{29, of(AttachmentReadKind::missing)}}, {}));
    const QList<PendingAttachment> batch = await(index.pendingBatch());
    ASSERT_EQ(batch.size(), 25);
    EXPECT_EQ(batch.first(), (PendingAttachment{30, "/att/30.png"}));
    EXPECT_EQ(batch[1].attachmentRowId, 28);
    // Id 30 and the 24 ids from 28 down to 5 make 25; ids 4 to 1 wait for a later batch.
    EXPECT_EQ(batch.last().attachmentRowId, 5);
}

TEST_F(AttachmentIndexSyncTest, SaveBatchStoresEachOutcome)
{
    QList<AttachmentRecord> listing;
    for (int id = 1; id <= 6; ++id)
        listing.append(listed(id, QStringLiteral("%1.pdf").arg(id)));
    await(index.sync(listing));
    // Plants a fingerprint on a row for which the batch brings none, to tell "left alone" from
    // "cleared".
    openIndex()->exec("UPDATE indexed_attachment SET content_hash = 'kept' WHERE attachment_rowid = 6");
    // The second argument has three cases: a value is stored as it is, nullopt becomes an empty
    // string, and a row that is not named keeps what it had. That gives "abc" for row 1, "" for
    // row 2, NULL for rows 4 and 5, and "kept" for row 6.
    await(index.saveBatch({{1, text("found it", AttachmentTextSource::pdfMixed, 0.25)},
                           {2, text(" \n\t ")},
                           {3, of(AttachmentReadKind::couldNotOpen)},
                           {4, of(AttachmentReadKind::passwordProtected)},
                           {5, of(AttachmentReadKind::unsupported)},
                           {6, of(AttachmentReadKind::missing)}},
                          {{1, QStringLiteral("abc")}, {2, std::nullopt}, {3, QStringLiteral("def")}}));

    // An empty QVariant stands for NULL, which differs from the empty string expected for row 2.
    // That row is indexed with its white space stored as read, but gets no search entry since it
    // has no words.
    const struct {
        qint64 rowId;
        const char *state;
        QVariant text, source, hash;
        bool fullText;
    } expected[] = {
        {1, "indexed", "found it", "pdfMixed", "abc", true},
        {2, "indexed", " \n\t ", "docx", "", false},
        {3, "unreadable", {}, {}, "def", false},
        {4, "passwordProtected", {}, {}, {}, false},
        {5, "unsupported", {}, {}, {}, false},
        {6, "missing", {}, {}, "kept", false},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.rowId);
        const QVariantMap row = rowOf(e.rowId);
        EXPECT_EQ(row["state"], e.state);
        EXPECT_EQ(row["extracted_text"], e.text);
        EXPECT_EQ(row["extraction_source"], e.source);
        EXPECT_EQ(row["content_hash"], e.hash);
        // The time is set for failures too, as it tells when the row was last dealt with.
        EXPECT_TRUE(row["indexed_at"].isValid());
        EXPECT_EQ(hasFullText(e.rowId), e.fullText);
    }
    // Read back as text and converted; 0.25 has an exact binary form, so a plain comparison is
    // enough.
    EXPECT_EQ(rowOf(1)["extraction_conf"].toDouble(), 0.25);
}

TEST_F(AttachmentIndexSyncTest, SaveBatchIsAllOrNothing)
{
    await(index.sync({listed(1, "a.pdf"), listed(2, "b.pdf")}));
    // Makes the update of row 2 fail inside SQLite while row 1 would be accepted, whichever of
    // them is written first.
    openIndex()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON indexed_attachment WHEN NEW.attachment_rowid = 2"
                      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(errorOf(index.saveBatch({{1, text("one")}, {2, text("two")}}, {})), "refused");
    EXPECT_EQ(rowOf(1)["state"], "pending");
    // The search table must be rolled back as well, or row 1 would be found by search while still
    // pending.
    EXPECT_FALSE(hasFullText(1));
    // Both rows are offered again, so a failed save costs a repeated read but loses nothing.
    EXPECT_EQ(await(index.pendingBatch()).size(), 2);
}

TEST_F(AttachmentIndexSyncTest, SaveBatchCutsOverlongTextsAtACharacterAndSavesTheOthers)
{
    // The limit counts UTF-8 bytes, while the lengths below count UTF-16 units. The two agree for
    // the plain "a" used as filling.
    constexpr qsizetype limit = AttachmentIndexService::kStoredTextBytes;
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // a surrogate pair, 4 UTF-8 bytes
    const QString eAcute = QString::fromUtf8("\xc3\xa9");
    // A text is cut at the last whole character that fits. With limit - 2 letters the emoji would
    // end at limit + 2, so it is dropped entirely; with limit - 4 it ends exactly at the limit and
    // stays, and just the tail goes. The two-byte letter after limit - 1 would end one byte over
    // and is dropped.
    const struct {
        const char *name;
        QString text;
        QString stored;
    } cases[] = {
        {"short", QStringLiteral("normal words"), QStringLiteral("normal words")},
        {"exactly the limit", QString(limit, u'a'), QString(limit, u'a')},
        {"one byte over", QString(limit + 1, u'a'), QString(limit, u'a')},
        {"pair across the limit", QString(limit - 2, u'a') + emoji + QStringLiteral("tail"),
         QString(limit - 2, u'a')},
        {"pair ending at the limit", QString(limit - 4, u'a') + emoji + QStringLiteral("tail"),
         QString(limit - 4, u'a') + emoji},
        {"two-byte character across the limit", QString(limit - 1, u'a') + eAcute, QString(limit - 1, u'a')},
    };
    QList<AttachmentRecord> listing;
    ReadOutcomes outcomes;
    // Ids run from 1 and the table from 0, hence cases[id - 1].
    for (qint64 id = 1; id <= qint64(std::size(cases)); ++id) {
        listing.append(listed(id, QStringLiteral("%1.docx").arg(id)));
        outcomes[id] = text(cases[id - 1].text);
    }
    await(index.sync(listing));
    // All texts go in one batch, so an overlong one must not make the others fail.
    await(index.saveBatch(outcomes, {}));

    for (qint64 id = 1; id <= qint64(std::size(cases)); ++id) {
        SCOPED_TRACE(cases[id - 1].name);
        const QVariantMap row = rowOf(id);
        EXPECT_EQ(row["state"], "indexed");
        EXPECT_EQ(row["extracted_text"].toString(), cases[id - 1].stored);
        // A shortened text is still searchable.
        EXPECT_TRUE(hasFullText(id));
    }
}

TEST_F(AttachmentIndexSyncTest, FingerprintsAreAskedForReadRowsOnlyAndStoredOnce)
{
    await(index.sync({listed(1, "a.pdf"), listed(2, "b.pdf"), listed(3, "c.pdf"), listed(4, "d.pdf"),
                      listed(5, "e.pdf")}));
    // Attachment 5 is left out and stays pending, so the five rows cover read, unreadable, locked,
    // missing and not yet read.
    await(index.saveBatch({{1, text("x")},
                           {2, of(AttachmentReadKind::couldNotOpen)},
                           {3, of(AttachmentReadKind::passwordProtected)},
                           {4, of(AttachmentReadKind::missing)}},
                          {}));
    QList<qint64> ids;
    for (const PendingAttachment &row : await(index.unfingerprinted()))
        ids.append(row.attachmentRowId);
    // The order of the answer is not part of what is tested.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));

    await(index.saveFingerprints({{1, QStringLiteral("f1")}, {2, std::nullopt}, {3, QStringLiteral("f3")}}));
    // A fingerprint that could not be made is stored as an empty string. That is not NULL, so the
    // row counts as done and is not asked for again and again.
    EXPECT_EQ(rowOf(2)["content_hash"], "");
    EXPECT_TRUE(await(index.unfingerprinted()).isEmpty());
}

TEST_F(AttachmentIndexSyncTest, FirstPassFactIsWrittenOnce)
{
    EXPECT_FALSE(await(index.progress()).firstPassComplete);
    await(index.markFirstPassComplete());
    // Marking it a second time must succeed and not stumble over the entry that is already there.
    await(index.markFirstPassComplete());
    EXPECT_TRUE(await(index.progress()).firstPassComplete);
}

TEST_F(AttachmentIndexSyncTest, SummaryCountsReadContentsOnceAndOtherRowsEach)
{
    // With nothing read yet there is no time to report, and the summary of an empty index is not
    // an error.
    EXPECT_FALSE(await(index.summary()).lastIndexedAt.has_value());
    await(index.sync({listed(1, "a.jpg"), listed(2, "copy.jpg"), listed(3, "c.pdf"), listed(4, "d.docx"),
                      listed(5, "e.pdf"), listed(6, "f.pdf"), listed(7, "g.pdf"), listed(8, "h.pdf"),
                      listed(9, "i.zip")}));
    // Rows 1 and 2 share a fingerprint and count as one content; row 3 has none that could be made
    // and row 4 none at all, and each counts for itself. That makes three indexed, two of them
    // with text. Rows 5 and 6 share "bad" and count as one unreadable.
    await(index.saveBatch({{1, text("sign")},
                           {2, text("sign")},
                           {3, text("")},
                           {4, text("memo")},
                           {5, of(AttachmentReadKind::couldNotOpen)},
                           {6, of(AttachmentReadKind::couldNotOpen)},
                           {7, of(AttachmentReadKind::missing)},
                           {8, of(AttachmentReadKind::missing)}},
                          {{1, QStringLiteral("same")}, {2, QStringLiteral("same")}, {3, std::nullopt},
                           {5, QStringLiteral("bad")}, {6, QStringLiteral("bad")}}));
    // Gives the two missing rows the same fingerprint to show that missing files are not merged:
    // the count below stays at 2.
    openIndex()->exec("UPDATE indexed_attachment SET content_hash = 'twin' WHERE attachment_rowid IN (7, 8)");

    const AttachmentSummary summary = await(index.summary());
    EXPECT_EQ(summary.indexed, 3);
    EXPECT_EQ(summary.withText, 2);
    EXPECT_EQ(summary.readWithoutText(), 1);
    EXPECT_EQ(summary.byKind, (std::map<AttachmentKind, int>{
                                  {AttachmentKind::photo, 1}, {AttachmentKind::pdf, 1}, {AttachmentKind::word, 1}}));
    EXPECT_EQ(summary.unreadable, 1);
    EXPECT_EQ(summary.missing, 2);
    EXPECT_EQ(summary.unsupported, 1);
    EXPECT_EQ(summary.notRead(), 3);
    ASSERT_TRUE(summary.lastIndexedAt.has_value());
    // Allows a minute of difference, enough for a slow run and still narrow enough to catch a
    // wrong unit or time zone.
    EXPECT_LE(qAbs(summary.lastIndexedAt->secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(AttachmentIndexSyncTest, FailedAttachmentsComeUnreadableThenLockedThenMissing)
{
    await(index.sync({listed(1, "a.pdf"), listed(2, "b.pdf"), listed(3, "c.pdf"), listed(4, "d.pdf"),
                      listed(5, "e.pdf"), listed(6, "f.pdf")}));
    // States and ids are mixed, so neither sorting by id alone nor the order of saving gives the
    // expected list.
    await(index.saveBatch({{1, of(AttachmentReadKind::missing)},
                           {2, of(AttachmentReadKind::couldNotOpen)},
                           {3, of(AttachmentReadKind::passwordProtected)},
                           {4, of(AttachmentReadKind::missing)},
                           {5, of(AttachmentReadKind::couldNotOpen)},
                           {6, text("fine")}},
                          {{2, std::nullopt}, {5, QStringLiteral("h5")}}));
    QList<std::pair<qint64, IndexState>> order;
    for (const FailedAttachment &failed : await(index.failedAttachments()))
        order.append({failed.attachmentRowId, failed.state});
    using S = IndexState;
    // Within one state the higher id comes first: 5 before 2, and 4 before 1. The row that was
    // read does not appear.
    EXPECT_EQ(order, (QList<std::pair<qint64, IndexState>>{
                         {5, S::unreadable}, {2, S::unreadable}, {3, S::passwordProtected}, {4, S::missing},
                         {1, S::missing}}));
    const QList<FailedAttachment> failed = await(index.failedAttachments());
    EXPECT_EQ(failed[0].contentHash, "h5");
    EXPECT_EQ(failed[0].messageRowId, 50);
    EXPECT_FALSE(failed[1].contentHash.has_value()); // stored as ""
}

TEST_F(AttachmentIndexSyncTest, AttachmentsForMessagesGoesSliceBySlice)
{
    EXPECT_TRUE(await(index.attachmentsForMessages({})).isEmpty());
    // An empty request is answered without opening the index, so no file is created for it.
    EXPECT_FALSE(QFile::exists(index.path()));

    // One attachment per message 1…1200; asked in descending order, so each slice of
    // 500 ids comes back sorted within itself only.
    QList<AttachmentRecord> listing;
    QList<qint64> messages;
    for (int id = 1; id <= 1200; ++id) {
        // The last argument sets the message id equal to the attachment id, so the positions below
        // can be read as either.
        listing.append(listed(id, QStringLiteral("%1.pdf").arg(id), 100, 1000, id));
        // Prepending turns the ids round, so the request runs from 1200 down to 1.
        messages.prepend(id);
    }
    await(index.sync(listing));
    await(index.saveBatch({{1200, text("last", AttachmentTextSource::pdfTextLayer)}}, {}));
    // Values this code does not know, as if written by something newer, to see how reading copes
    // with them.
    openIndex()->exec("UPDATE indexed_attachment SET state = 'someday', extraction_source = 'future'"
                      " WHERE attachment_rowid = 1");

    const QList<ExportedAttachment> found = await(index.attachmentsForMessages(messages));
    ASSERT_EQ(found.size(), 1200);
    // The slices are 1200 to 701, 700 to 201 and 200 to 1, and each comes back in rising order.
    // Position 0 is therefore 701, 499 is 1200, 500 is 201, and the last slice of 200 runs from
    // position 1000 with id 1 to position 1199 with id 200.
    EXPECT_EQ(found[0].messageRowId, 701);
    EXPECT_EQ(found[499].messageRowId, 1200);
    EXPECT_EQ(found[500].messageRowId, 201);
    EXPECT_EQ(found[1000].messageRowId, 1);
    EXPECT_EQ(found[1199].messageRowId, 200);

    const ExportedAttachment &read = found[499];
    EXPECT_EQ(read.state, IndexState::indexed);
    EXPECT_EQ(read.text, "last");
    EXPECT_EQ(read.source, AttachmentTextSource::pdfTextLayer);
    EXPECT_EQ(read.path, "/att/1200.pdf");
    // An unknown state is read as pending and an unknown source as absent, so one odd row does not
    // make the whole request fail.
    const ExportedAttachment &odd = found[1000];
    EXPECT_EQ(odd.state, IndexState::pending);
    EXPECT_FALSE(odd.source.has_value());
    EXPECT_FALSE(odd.text.has_value());
}
