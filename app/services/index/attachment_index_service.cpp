/*
 * Decides which file holds the index, keeps its rows in step with the attachment listing and
 * stores what was read from the files. A sync turns new or changed attachments into pending rows;
 * pendingBatch hands those out, and saveBatch stores the outcomes, which takes them out of the
 * pending state. Rows that were read without a hash are picked up by unfingerprinted and completed
 * by saveFingerprints. The row table and the full-text table share the attachment row id, so code
 * that replaces or removes a row's text has to change both in one transaction.
 */
#include "services/index/attachment_index_database.h"

#include "app_folders.h"
#include "services/index/attachment_index_place.h"
#include "services/index/attachment_text_extractor.h"
#include "services/platform/sha256.h"

#include <SQLiteCpp/Transaction.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cstring>

using namespace AttachmentIndexDatabase;

namespace {

// The part of a stored row that a sync compares with the listing.
struct StoredRow {
    std::optional<qint64> size;
    std::optional<qint64> mtime;
    QString state;
    QString path;
};

// Loads the whole table keyed by attachment row id, so that a sync can look rows up without a
// query each and can afterwards find those the listing no longer has.
QHash<qint64, StoredRow> storedRows(SQLite::Database &db)
{
    QHash<qint64, StoredRow> rows;
    SQLite::Statement query(db,
                            "SELECT attachment_rowid, byte_size, file_mtime, state, path FROM indexed_attachment");
    while (query.executeStep())
        rows.insert(query.getColumn(0).getInt64(),
                    {optionalIntOf(query.getColumn(1)), optionalIntOf(query.getColumn(2)), textOf(query.getColumn(3)),
                     textOf(query.getColumn(4))});
    return rows;
}

// The switch has no default, so a compiler can warn about a new kind; the return after it covers a
// value outside the enumerators.
QString storedStateOf(AttachmentReadKind kind)
{
    switch (kind) {
    case AttachmentReadKind::read:
        return nameOf(IndexState::indexed);
    case AttachmentReadKind::missing:
        return nameOf(IndexState::missing);
    case AttachmentReadKind::couldNotOpen:
        return nameOf(IndexState::unreadable);
    case AttachmentReadKind::passwordProtected:
        return nameOf(IndexState::passwordProtected);
    case AttachmentReadKind::unsupported:
        return nameOf(IndexState::unsupported);
    }
    return nameOf(IndexState::unreadable);
}

// What a sync compares, for the whole listing: each attachment's row id, size, time, path
// and whether its kind is read. When it equals the one stored by the last sync, no row can
// have changed and the per-row comparison is skipped.
// Hashes a stream of fields a piece at a time through a buffer that stays in the
// processor's cache; a whole listing's fields would be megabytes.
class PieceHash {
public:
    // Bytes reach the hash in the order they were added, however they are buffered. With 16380
    // bytes waiting, adding 8 would pass 16384, so the buffer is flushed and the 8 bytes start it
    // anew.
    void add(const void *data, size_t size)
    {
        if (used_ + size > sizeof buffer_)
            flush();
        // A piece larger than the buffer is hashed directly; the flush above has already run for
        // it, so earlier bytes still come first.
        if (size > sizeof buffer_) {
            hash_.update(static_cast<const char *>(data), qsizetype(size));
            return;
        }
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
    }
    // The presence byte keeps an absent value apart from a real 0: they hash as 0,0 and 1,0.
    void add(const std::optional<qint64> &value)
    {
        const char present = char(value.has_value());
        const qint64 number = value.value_or(0);
        add(&present, 1);
        add(&number, sizeof number);
    }
    QString hexDigest()
    {
        // Without this the digest would miss whatever was added since the last flush, for a short
        // listing all of it.
        flush();
        return hash_.hexDigest();
    }

private:
    void flush()
    {
        hash_.update(buffer_, qsizetype(used_));
        used_ = 0;
    }

    Sha256 hash_;
    char buffer_[16 * 1024];
    size_t used_ = 0;
};

// The result depends on the order of the list as well as its content: the same attachments in
// another order give another fingerprint, which costs a full comparison but changes no row by
// itself.
QString listingFingerprint(const QList<AttachmentRecord> &attachments)
{
    PieceHash hash;
    for (const AttachmentRecord &attachment : attachments) {
        hash.add(attachment.attachmentRowId);
        hash.add(attachment.size);
        hash.add(attachment.mtime);
        // Part of the fingerprint so that a change in which kinds can be read also triggers the
        // per-row comparison, where unsupported rows become pending again.
        const char supported = char(AttachmentTextExtractor::isSupported(attachment.path));
        hash.add(&supported, 1);
        // The length goes before the characters, so the end of one path can't be taken for the
        // start of the next record.
        hash.add(attachment.path.size());
        hash.add(attachment.path.constData(), size_t(attachment.path.size()) * sizeof(QChar));
    }
    return hash.hexDigest();
}

// The name under which index_fact keeps the fingerprint of the last committed sync.
constexpr const char *kListingFact = "listingFingerprint";

// One outcome as saveBatch writes it.
struct SavedRow {
    qint64 rowId = 0;
    QString state;
    std::optional<QString> text;
    std::optional<QString> source;
    std::optional<double> confidence;
    std::optional<QString> hash; // absent keeps the stored fingerprint
};

// One huge text must not make its whole batch fail ("string or blob too big").
QString storable(const QString &text)
{
    // One UTF-16 unit takes at most 3 bytes in UTF-8, so a text of up to 349525 units (1048575
    // bytes at worst) fits without being converted to measure it.
    if (text.size() * 3 <= AttachmentIndexService::kStoredTextBytes)
        return text;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= AttachmentIndexService::kStoredTextBytes)
        return text;
    // Back up to the lead byte of the character that crosses the limit.
    qsizetype cut = AttachmentIndexService::kStoredTextBytes;
    // Continuation bytes have the form 10xxxxxx. If a three-byte character starts at 1048574, the
    // byte at the limit, 1048576, is its third; cut steps back to 1048574 and the whole character
    // is dropped. Reading utf8[cut] is within range because the text is longer than the limit
    // here.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(utf8.first(cut));
}

// Expects the row id in column 0 and the path in column 1, as both of its callers select them.
QList<PendingAttachment> pendingRows(SQLite::Statement &query)
{
    QList<PendingAttachment> rows;
    while (query.executeStep())
        rows.append({query.getColumn(0).getInt64(), textOf(query.getColumn(1))});
    return rows;
}

} // namespace

// Has to run before any operation, as path() is built from the two members set here. Operations
// take the path when they are started, so one already running stays with the previous file.
void AttachmentIndexService::forDatabase(const QString &messagesDbPath)
{
    const std::optional<AttachmentIndexPlace> place = AttachmentIndexPlace::of(messagesDbPath);
    privateFile_ = place ? place->privateFile : QString();
    const QString key = place && !place->key.isEmpty() ? place->key : messagesDbPath;
    fileName_ = QStringLiteral("attachment-index-") + Sha256::hexOf(key.toUtf8()).left(16) + QStringLiteral(".db");
}

QString AttachmentIndexService::path() const
{
    if (!privateFile_.isEmpty())
        return privateFile_;
    const auto data = embedding::AppFolders::dataDir();
    return data ? *data + QLatin1Char('/') + fileName_ : QString();
}

// Kept idle connections are closed first, so that none goes on using the removed file. Runs on the
// calling thread; an empty path or a file that isn't there is simply passed over.
void AttachmentIndexService::deleteIndex() const
{
    const QString file = path();
    AttachmentIndexConnections::closeIdle(file);
    if (QFile::exists(file))
        QFile::remove(file);
}

// One transaction for the whole comparison: on a first sync of a large library this
// turns tens of thousands of journal syncs into one.
QFuture<IndexSyncReport> AttachmentIndexService::sync(const QList<AttachmentRecord> &attachments) const
{
    // The list is captured by value because the work runs on another thread, after this call has
    // returned.
    return withDatabase([attachments](SQLite::Database &db) {
        const QString fingerprint = listingFingerprint(attachments);
        // Read before taking the write lock: most syncs find nothing changed.
        SQLite::Statement storedFingerprint(db, "SELECT value FROM index_fact WHERE name = ?");
        storedFingerprint.bind(1, kListingFact);
        if (storedFingerprint.executeStep() && textOf(storedFingerprint.getColumn(0)) == fingerprint)
            return IndexSyncReport{};
        // A SELECT that has returned a row keeps its read open; ending it lets the write
        // transaction start from the file's current state.
        storedFingerprint.reset();
        // IMMEDIATE takes the write lock at the start, so no other connection can change the rows
        // between reading them below and writing them. An exception before the commit rolls
        // everything back.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        const QHash<qint64, StoredRow> stored = storedRows(db);
        SQLite::Statement deleteText(db, "DELETE FROM attachment_text WHERE rowid = ?");
        // Replacing a row clears all that was read from the old file, content_hash included:
        // saveBatch keeps a stored hash when it is given none, and would otherwise leave the old
        // file's hash beside the new text.
        SQLite::Statement upsert(
            db, "INSERT INTO indexed_attachment (attachment_rowid, message_rowid, path, mime_type, byte_size,"
                " file_mtime, extracted_text, extraction_source, extraction_conf, state, indexed_at)"
                " VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, NULL, ?, NULL)"
                " ON CONFLICT(attachment_rowid) DO UPDATE SET message_rowid = excluded.message_rowid,"
                " path = excluded.path, mime_type = excluded.mime_type, byte_size = excluded.byte_size,"
                " file_mtime = excluded.file_mtime, state = excluded.state, extracted_text = NULL,"
                " content_hash = NULL, extraction_source = NULL, extraction_conf = NULL, indexed_at = NULL");
        SQLite::Statement setState(db, "UPDATE indexed_attachment SET state = ? WHERE attachment_rowid = ?");
        SQLite::Statement setPath(db, "UPDATE indexed_attachment SET path = ? WHERE attachment_rowid = ?");
        const QString pending = nameOf(IndexState::pending);
        const QString unsupported = nameOf(IndexState::unsupported);

        QSet<qint64> present;
        present.reserve(attachments.size());
        for (const AttachmentRecord &attachment : attachments) {
            present.insert(attachment.attachmentRowId);
            const bool supported = AttachmentTextExtractor::isSupported(attachment.path);
            const auto row = stored.constFind(attachment.attachmentRowId);
            // An absent size or time equals only another absent one: a stored size of 1200 against
            // none now counts as changed. The path is left out on purpose, since a moved file
            // keeps its text. The test for a missing row must come first, as the others read
            // through it.
            const bool changed =
                row == stored.cend() || row->size != attachment.size || row->mtime != attachment.mtime;
            if (changed) {
                // The upsert doesn't touch the full-text table; without this delete, searches
                // would still match the old file's words.
                if (row != stored.cend()) {
                    deleteText.bind(1, static_cast<int64_t>(attachment.attachmentRowId));
                    deleteText.exec();
                    deleteText.reset();
                }
                upsert.bind(1, static_cast<int64_t>(attachment.attachmentRowId));
                upsert.bind(2, static_cast<int64_t>(attachment.messageRowId));
                bindText(upsert, 3, attachment.path);
                bindOptional(upsert, 4, attachment.mimeType);
                bindOptional(upsert, 5, attachment.size);
                bindOptional(upsert, 6, attachment.mtime);
                bindText(upsert, 7, supported ? pending : unsupported);
                upsert.exec();
                upsert.reset();
                continue;
            }
            // The file is unchanged but its kind can now be read, so the row is queued for
            // reading.
            if (supported && row->state == unsupported) {
                bindText(setState, 1, pending);
                setState.bind(2, static_cast<int64_t>(attachment.attachmentRowId));
                setState.exec();
                setState.reset();
            }
            // The same file found elsewhere (a backup's private copy is new at every
            // opening) keeps what was read from it.
            if (row->path != attachment.path) {
                bindText(setPath, 1, attachment.path);
                setPath.bind(2, static_cast<int64_t>(attachment.attachmentRowId));
                setPath.exec();
                setPath.reset();
            }
        }

        SQLite::Statement deleteRow(db, "DELETE FROM indexed_attachment WHERE attachment_rowid = ?");
        // Rows whose attachment is no longer listed go, together with their text. An empty listing
        // therefore empties the index.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (present.contains(it.key()))
                continue;
            deleteRow.bind(1, static_cast<int64_t>(it.key()));
            deleteRow.exec();
            deleteRow.reset();
            deleteText.bind(1, static_cast<int64_t>(it.key()));
            deleteText.exec();
            deleteText.reset();
        }
        // Written in the same transaction as the rows, so a stored fingerprint always stands for a
        // comparison that was committed; after a failed sync the next one compares again.
        SQLite::Statement keep(db, "INSERT OR REPLACE INTO index_fact(name, value) VALUES (?, ?)");
        keep.bind(1, kListingFact);
        bindText(keep, 2, fingerprint);
        keep.exec();
        transaction.commit();
        return IndexSyncReport{};
    });
}

// Nothing marks the rows as handed out: the same ones come back until saveBatch gives them another
// state, so a batch should be saved before the next is asked for.
QFuture<QList<PendingAttachment>> AttachmentIndexService::pendingBatch() const
{
    return withDatabase([](SQLite::Database &db) {
        SQLite::Statement query(db, "SELECT attachment_rowid, path FROM indexed_attachment WHERE state = ?"
                                    " ORDER BY attachment_rowid DESC LIMIT ?");
        bindText(query, 1, nameOf(IndexState::pending));
        query.bind(2, kPendingBatchLimit);
        return pendingRows(query);
    });
}

// The outcomes are turned into plain rows on the calling thread, so the worker has only the
// database writes to do and needs neither of the arguments.
QFuture<void> AttachmentIndexService::saveBatch(const ReadOutcomes &outcomes, const Fingerprints &hashes) const
{
    QList<SavedRow> rows;
    for (const auto &[rowId, outcome] : outcomes) {
        SavedRow row{rowId, storedStateOf(outcome.kind), {}, {}, {}, {}};
        if (outcome.text) {
            row.text = storable(outcome.text->text);
            row.source = nameOf(outcome.text->source);
            row.confidence = outcome.text->confidence;
        }
        // No entry leaves row.hash absent, which binds NULL and lets COALESCE keep the stored
        // hash. An entry without a value becomes an empty string, which isn't NULL and so replaces
        // it.
        if (const auto hash = hashes.find(rowId); hash != hashes.end())
            row.hash = hash->second.value_or(QString());
        rows.append(row);
    }
    // Taken once, so the whole batch carries the same time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return withDatabase([rows, now](SQLite::Database &db) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement update(
            db, "UPDATE indexed_attachment SET extracted_text = ?, extraction_source = ?, extraction_conf = ?,"
                " state = ?, indexed_at = ?, content_hash = COALESCE(?, content_hash) WHERE attachment_rowid = ?");
        SQLite::Statement deleteText(db, "DELETE FROM attachment_text WHERE rowid = ?");
        SQLite::Statement insertText(db, "INSERT INTO attachment_text(rowid, body) VALUES (?, ?)");
        for (const SavedRow &row : rows) {
            bindOptional(update, 1, row.text);
            bindOptional(update, 2, row.source);
            bindOptional(update, 3, row.confidence);
            bindText(update, 4, row.state);
            update.bind(5, static_cast<int64_t>(now));
            bindOptional(update, 6, row.hash);
            update.bind(7, static_cast<int64_t>(row.rowId));
            update.exec();
            update.reset();
            // Deleted even when there is no new text, so that a row read again with a failure
            // doesn't stay searchable by its earlier text.
            deleteText.bind(1, static_cast<int64_t>(row.rowId));
            deleteText.exec();
            deleteText.reset();
            // A text of white space only stays in the row but gets no full-text entry, as it has
            // no word to find.
            if (row.text && !row.text->trimmed().isEmpty()) {
                insertText.bind(1, static_cast<int64_t>(row.rowId));
                bindText(insertText, 2, *row.text);
                insertText.exec();
                insertText.reset();
            }
        }
        transaction.commit();
    });
}

// Pending rows are left out because saveBatch can store their hash along with the text, and
// missing ones because there is no file to hash.
QFuture<QList<PendingAttachment>> AttachmentIndexService::unfingerprinted() const
{
    return withDatabase([](SQLite::Database &db) {
        SQLite::Statement query(db, "SELECT attachment_rowid, path FROM indexed_attachment"
                                    " WHERE content_hash IS NULL AND state IN (?, ?, ?) LIMIT ?");
        bindText(query, 1, nameOf(IndexState::indexed));
        bindText(query, 2, nameOf(IndexState::unreadable));
        bindText(query, 3, nameOf(IndexState::passwordProtected));
        query.bind(4, kUnfingerprintedLimit);
        return pendingRows(query);
    });
}

// A file that could not be hashed gets an empty string instead of NULL. That takes it out of
// unfingerprinted's selection, where such rows could otherwise fill the limit of 200 each time;
// search in turn doesn't group rows by an empty hash.
QFuture<void> AttachmentIndexService::saveFingerprints(const Fingerprints &hashes) const
{
    return withDatabase([hashes](SQLite::Database &db) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement update(db, "UPDATE indexed_attachment SET content_hash = ? WHERE attachment_rowid = ?");
        for (const auto &[rowId, hash] : hashes) {
            bindText(update, 1, hash.value_or(QString()));
            update.bind(2, static_cast<int64_t>(rowId));
            update.exec();
            update.reset();
        }
        transaction.commit();
    });
}

// A later sync replaces only its own fact, so this one stays once it has been set.
QFuture<void> AttachmentIndexService::markFirstPassComplete() const
{
    return withDatabase([](SQLite::Database &db) {
        db.exec("INSERT OR REPLACE INTO index_fact(name, value) VALUES ('firstPassComplete', '1')");
    });
}
