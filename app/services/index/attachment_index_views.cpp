// The read-only views of the index: progress, summary, failures and export texts.
#include "services/index/attachment_index_database.h"

#include <QHash>

using namespace AttachmentIndexDatabase;

namespace {

// Rows with one non-empty fingerprint are one content; others count by themselves.
constexpr auto kContentKey = "COALESCE(NULLIF(content_hash, ''), 'row:' || attachment_rowid)";

// A state that no row is in forms no group and so is absent from the result. Callers read it with
// value(), which gives 0 for an absent key.
QHash<QString, int> countsByState(SQLite::Database &db)
{
    QHash<QString, int> counts;
    SQLite::Statement query(db, "SELECT state, COUNT(*) AS n FROM indexed_attachment GROUP BY state");
    while (query.executeStep())
        counts.insert(textOf(query.getColumn(0)), query.getColumn(1).getInt());
    return counts;
}

} // namespace

QFuture<IndexProgress> AttachmentIndexService::progress() const
{
    return withDatabase([](SQLite::Database &db) {
        const QHash<QString, int> counts = countsByState(db);
        // The fact is told by whether the row exists; its contents are not read. executeStep()
        // below returns true only when a row was found.
        SQLite::Statement fact(db, "SELECT 1 FROM index_fact WHERE name = 'firstPassComplete'");
        IndexProgress progress;
        progress.pending = counts.value(nameOf(IndexState::pending));
        progress.indexed = counts.value(nameOf(IndexState::indexed));
        progress.missing = counts.value(nameOf(IndexState::missing));
        progress.unreadable = counts.value(nameOf(IndexState::unreadable));
        progress.passwordProtected = counts.value(nameOf(IndexState::passwordProtected));
        progress.unsupported = counts.value(nameOf(IndexState::unsupported));
        progress.firstPassComplete = fact.executeStep();
        return progress;
    });
}

QFuture<AttachmentSummary> AttachmentIndexService::summary() const
{
    return withDatabase([](SQLite::Database &db) {
        QHash<QString, int> contents;
        QHash<QString, int> copies;
        // Counts each state twice over: distinct contents and plain rows. Three indexed rows, two
        // with the hash "ab" and one with an empty hash, give files = 2 and copies = 3, because
        // the row without a hash gets a key of its own.
        SQLite::Statement byState(db, std::string("SELECT state, COUNT(DISTINCT ") + kContentKey
                                          + ") AS files, COUNT(*) AS copies FROM indexed_attachment GROUP BY state");
        while (byState.executeStep()) {
            const QString state = textOf(byState.getColumn(0));
            contents.insert(state, byState.getColumn(1).getInt());
            copies.insert(state, byState.getColumn(2).getInt());
        }

        AttachmentSummary summary;
        // One result row per content, so copies are not counted twice. MAX over EXISTS is 1 as
        // soon as one copy has text, and MIN picks one path to stand for all copies. The grouping
        // is kContentKey written out with the alias; the two must stay alike, or withText and
        // byKind would count other units than indexed does.
        SQLite::Statement readContents(
            db, "SELECT MIN(a.path) AS path,"
                " MAX(EXISTS (SELECT 1 FROM attachment_text t WHERE t.rowid = a.attachment_rowid)) AS has_text"
                " FROM indexed_attachment a WHERE a.state = ?"
                " GROUP BY COALESCE(NULLIF(a.content_hash, ''), 'row:' || a.attachment_rowid)");
        bindText(readContents, 1, nameOf(IndexState::indexed));
        while (readContents.executeStep()) {
            if (readContents.getColumn(1).getInt() == 1)
                ++summary.withText;
            // A path whose kind is not recognised adds to no kind, so the byKind counts can sum to
            // less than indexed.
            if (const auto kind = attachmentKindOf(textOf(readContents.getColumn(0))))
                ++summary.byKind[*kind];
        }

        // MAX over an empty table still yields one row, holding NULL. The statement therefore has
        // a row to return, and the null test keeps lastIndexedAt at its default.
        const SQLite::Column newest = db.execAndGet("SELECT MAX(indexed_at) AS t FROM indexed_attachment");
        if (!newest.isNull())
            summary.lastIndexedAt = QDateTime::fromMSecsSinceEpoch(newest.getInt64());

        summary.indexed = contents.value(nameOf(IndexState::indexed));
        summary.unreadable = contents.value(nameOf(IndexState::unreadable));
        summary.passwordProtected = contents.value(nameOf(IndexState::passwordProtected));
        // These two count rows, unlike the three above: two missing rows that share one hash are 2
        // here, while two unreadable ones are 1.
        summary.missing = copies.value(nameOf(IndexState::missing));
        summary.unsupported = copies.value(nameOf(IndexState::unsupported));
        return summary;
    });
}

QFuture<QList<FailedAttachment>> AttachmentIndexService::failedAttachments() const
{
    return withDatabase([](SQLite::Database &db) {
        // The numbered parameters are used in both the filter and the sort, so three binds serve
        // five places. Unreadable rows come first, then password-protected, then missing, each
        // group with the highest attachment row id first.
        SQLite::Statement query(
            db, "SELECT attachment_rowid, message_rowid, path, state, content_hash FROM indexed_attachment"
                " WHERE state IN (?1, ?2, ?3)"
                " ORDER BY CASE state WHEN ?1 THEN 0 WHEN ?2 THEN 1 ELSE 2 END, attachment_rowid DESC");
        bindText(query, 1, nameOf(IndexState::unreadable));
        bindText(query, 2, nameOf(IndexState::passwordProtected));
        bindText(query, 3, nameOf(IndexState::missing));
        QList<FailedAttachment> failed;
        while (query.executeStep()) {
            // An empty hash is turned into no value, so that callers have one way to see that a
            // row has no fingerprint.
            std::optional<QString> hash = optionalTextOf(query.getColumn(4));
            if (hash && hash->isEmpty())
                hash.reset();
            failed.append({query.getColumn(0).getInt64(), query.getColumn(1).getInt64(), textOf(query.getColumn(2)),
                           indexStateNamed(textOf(query.getColumn(3))).value_or(IndexState::missing), hash});
        }
        return failed;
    });
}

QFuture<QList<ExportedAttachment>>
AttachmentIndexService::attachmentsForMessages(const QList<qint64> &messageRowIds) const
{
    if (messageRowIds.isEmpty())
        return QtFuture::makeReadyFuture(QList<ExportedAttachment>());
    // The ids are captured by value because the work is handed off behind a future, and the
    // caller's list may be gone by the time it runs.
    return withDatabase([messageRowIds](SQLite::Database &db) {
        QList<ExportedAttachment> attachments;
        // SQLite limits the parameters of one statement, so the ids go in slices; two and a half
        // slices' worth of ids take three statements. Rows are sorted within a slice only, and the
        // slices follow the order of the given ids. An id repeated inside one slice yields its
        // rows once, but in two slices twice.
        for (qsizetype start = 0; start < messageRowIds.size(); start += kIdsPerStatement) {
            const QList<qint64> slice = messageRowIds.mid(start, kIdsPerStatement);
            QStringList marks(slice.size(), QStringLiteral("?"));
            SQLite::Statement query(db, "SELECT message_rowid, path, state, extracted_text, extraction_source"
                                        " FROM indexed_attachment WHERE message_rowid IN ("
                                            + marks.join(QLatin1Char(',')).toStdString()
                                            + ") ORDER BY message_rowid, attachment_rowid");
            // SQLite numbers parameters from 1, hence the shift by one.
            for (int i = 0; i < slice.size(); ++i)
                query.bind(i + 1, static_cast<int64_t>(slice[i]));
            while (query.executeStep())
                attachments.append({query.getColumn(0).getInt64(), textOf(query.getColumn(1)),
                                    indexStateNamed(textOf(query.getColumn(2))).value_or(IndexState::pending),
                                    optionalTextOf(query.getColumn(3)),
                                    textSourceNamed(textOf(query.getColumn(4)))});
        }
        return attachments;
    });
}
