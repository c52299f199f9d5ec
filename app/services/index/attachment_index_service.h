#pragma once

#include "models/attachment_file_match.h"
#include "models/attachment_index_rows.h"
#include "models/attachment_read_outcome.h"
#include "models/attachment_record.h"
#include "models/search_query.h"
#include "models/attachment_summary.h"
#include "models/exported_attachment.h"
#include "models/index_progress.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace SQLite {
class Database;
}

// One file content among the rows that matched a search: its copies, newest attachment
// row first, the best bm25 among them (lower is better), and the text and source name
// stored for the newest ("" when none).
struct AttachmentContentHit {
    QList<AttachmentCopy> copies;
    QString text;
    QString source;
    double score = 0;
};

// Attachment row id → fingerprint; absent means the file could not be hashed.
using Fingerprints = std::map<qint64, std::optional<QString>>;
using ReadOutcomes = std::map<qint64, AttachmentReadOutcome>;

// Owns the attachment text index of one Messages database: an SQLite file of its
// own with the text read from every attachment and a full-text table over it.
// Every operation opens its own connection on a worker thread and closes it before
// its future finishes; failures (IndexStateError, SQLite::Exception) arrive through
// the future. Copies are cheap and independent.
class AttachmentIndexService {
public:
    static constexpr int kApplicationId = 1280726081; // "LVTA"
    static constexpr int kSchemaVersion = 3;
    static constexpr int kPendingBatchLimit = 25;
    static constexpr int kUnfingerprintedLimit = 200;
    static constexpr int kIdsPerStatement = 500;
    static constexpr int kSearchRowLimit = 2000;
    // The most text stored for one attachment, in UTF-8 bytes; longer texts are cut.
    static constexpr qsizetype kStoredTextBytes = qsizetype(1) << 20;
    // How long a connection waits for another one's lock before failing.
    static constexpr int kBusyTimeoutMs = 10000;

    // Names the index file after the Messages database path, or keeps it where the
    // database's AttachmentIndexPlace says.
    void forDatabase(const QString &messagesDbPath);
    // The data folder, "/attachment-index-", 16 hex digits of the path's (or the place's
    // key's) SHA-256, ".db"; empty when there is no data folder (no home folder), which
    // fails every operation. A private file when the place names one.
    QString path() const;
    // Removes the index file, without opening it.
    void deleteIndex() const;

    QFuture<IndexSyncReport> sync(const QList<AttachmentRecord> &attachments) const;
    // Up to 25 pending rows, newest attachment first.
    QFuture<QList<PendingAttachment>> pendingBatch() const;
    // One transaction: every outcome is stored, or none. Rows without a hash entry
    // keep their fingerprint; an entry without value stores "". Texts past
    // kStoredTextBytes are cut at the last whole character.
    QFuture<void> saveBatch(const ReadOutcomes &outcomes, const Fingerprints &hashes) const;
    // Up to 200 read rows without a fingerprint.
    QFuture<QList<PendingAttachment>> unfingerprinted() const;
    QFuture<void> saveFingerprints(const Fingerprints &hashes) const;
    QFuture<void> markFirstPassComplete() const;
    QFuture<IndexProgress> progress() const;
    QFuture<AttachmentSummary> summary() const;
    // Unreadable first, then password-protected, then missing; newest first in each.
    QFuture<QList<FailedAttachment>> failedAttachments() const;
    // Ordered by message, then attachment, within each slice of 500 ids.
    QFuture<QList<ExportedAttachment>> attachmentsForMessages(const QList<qint64> &messageRowIds) const;

    // Full-text search with quoted phrases tested literally: the best kSearchRowLimit
    // matching rows, grouped by content (rows with one non-empty fingerprint), in no
    // particular order. Never fails for a bad query (the answer is then empty), only for
    // an unusable index.
    QFuture<QList<AttachmentContentHit>> search(const SearchQuery &query) const;

    // Lower case, dashes as "-", trailing white space and full stops removed.
    static QString normaliseForAttachments(const QString &text);

private:
    template <typename Work> auto withDatabase(Work work) const;

    QString fileName_;
    QString privateFile_; // its folder is never made again once it has gone
};
