// Pages and positions in two one-to-one conversations: the one closest to 20,000
// messages and the largest, and the export dialog's counts of the largest. Goals: a page of 200 ≤ 30 ms and a position ≤ 50 ms in the
// first; each ≤ 1.5× its floor.
// Floor: the best plan written by hand on the bare C API. One covering-index scan per
// handle (message(handle_id, date)) and per chat (chat_message_join(chat_id,
// message_date, message_id)), each already newest first, merged here by (date, ROWID)
// with repeats dropped and walked to the page or to the message; join rows without a
// message_date would get a scan of their own, dated from the message. For a page, each
// of the 200 full rows and its attachments is then read, decoding nothing. Rows that
// belong on another message (reactions, stickers, votes) are stepped over, their row ids
// found once beforehand as the program keeps them per state of the library. Before the
// timing, the floor's rows are checked against the program's.
#include "against_floor.h"
#include "bench_library.h"
#include "bench_targets.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

constexpr double kPageBudgetMs = 30;
constexpr double kPositionBudgetMs = 50;
constexpr int kPage = 200;

// One scan newest first: its current row.
struct Scan {
    sqlite3_stmt *statement = nullptr;
    bool live = false;
    bool dated = false;
    qint64 date = 0;
    qint64 rowid = 0;

    void step()
    {
        live = sqlite3_step(statement) == SQLITE_ROW;
        if (!live)
            return;
        rowid = sqlite3_column_int64(statement, 0);
        dated = sqlite3_column_type(statement, 1) != SQLITE_NULL;
        date = sqlite3_column_int64(statement, 1);
    }

    // Newest first; undated rows last.
    bool isAhead(const Scan &other) const
    {
        if (dated != other.dated)
            return dated;
        if (dated && date != other.date)
            return date > other.date;
        return rowid > other.rowid;
    }
    bool isSameRow(const Scan &other) const
    {
        return rowid == other.rowid && dated == other.dated && (!dated || date == other.date);
    }
};

// The rows shown on other messages, found once through the index on
// associated_message_guid.
const QSet<qint64> &foldedRows()
{
    static const QSet<qint64> folded = [] {
        RawSqlite db(BenchLibrary::get().database);
        QSet<qint64> ids;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db.handle(),
                           "SELECT ROWID FROM message WHERE associated_message_guid > '' AND "
                           "COALESCE(associated_message_type, 0) != 0",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids.insert(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        return ids;
    }();
    return folded;
}

// The conversation's messages newest first, merged from the index scans.
class MergedScans {
public:
    MergedScans(RawSqlite &db, const PagingTarget &target)
    {
        for (qint64 handle : target.handleIds)
            open(db, "SELECT ROWID, date FROM message WHERE handle_id = " + QByteArray::number(handle) +
                         " ORDER BY date DESC, ROWID DESC");
        for (qint64 chat : target.chatIds) {
            const QByteArray id = QByteArray::number(chat);
            open(db, "SELECT message_id, message_date FROM chat_message_join WHERE chat_id = " + id +
                         " AND message_date > 0 ORDER BY message_date DESC, message_id DESC");
            const QByteArray undated = "SELECT 1 FROM chat_message_join WHERE chat_id = " + id +
                                       " AND message_date IS NULL UNION ALL SELECT 1 FROM chat_message_join "
                                       "WHERE chat_id = " +
                                       id + " AND message_date <= 0 LIMIT 1";
            if (db.stepAll(undated.constData()) > 0)
                open(db,
                     "SELECT cmj.message_id, m.date FROM chat_message_join cmj JOIN message m ON m.ROWID = "
                     "cmj.message_id WHERE cmj.chat_id = " +
                         id +
                         " AND (cmj.message_date IS NULL OR cmj.message_date <= 0) ORDER BY m.date DESC, "
                         "cmj.message_id DESC");
        }
    }
    ~MergedScans()
    {
        for (Scan &scan : scans_)
            sqlite3_finalize(scan.statement);
    }
    MergedScans(const MergedScans &) = delete;
    MergedScans &operator=(const MergedScans &) = delete;

    // The next shown message's row id; false at the end.
    bool next(qint64 &rowid)
    {
        const QSet<qint64> &folded = foldedRows();
        while (nextRow(rowid)) {
            if (!folded.contains(rowid))
                return true;
        }
        return false;
    }

private:
    bool nextRow(qint64 &rowid)
    {
        Scan *ahead = nullptr;
        for (Scan &scan : scans_) {
            if (scan.live && (!ahead || scan.isAhead(*ahead)))
                ahead = &scan;
        }
        if (!ahead)
            return false;
        const Scan taken = *ahead;
        for (Scan &scan : scans_) {
            if (scan.live && scan.isSameRow(taken))
                scan.step();
        }
        rowid = taken.rowid;
        return true;
    }

    void open(RawSqlite &db, const QByteArray &sql)
    {
        Scan scan;
        sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &scan.statement, nullptr);
        scan.step();
        scans_.push_back(scan);
    }

    std::vector<Scan> scans_;
};

void lookUpConversation(RawSqlite &db, const PagingTarget &target)
{
    const QByteArray key = target.range.key.toUtf8();
    db.stepAll("SELECT ROWID FROM handle WHERE id = ?", key.constData());
    db.stepAll("SELECT ROWID FROM chat WHERE chat_identifier = ?", key.constData());
}

// The page's row ids newest first, its full rows read, and the rows that react to each
// of them sought through the index on associated_message_guid (its text and first
// attachment's part, and its balloon).
QList<qint64> pageFloor(const PagingTarget &target, int offset)
{
    RawSqlite db(BenchLibrary::get().database);
    lookUpConversation(db, target);
    QList<qint64> ids;
    {
        MergedScans merged(db, target);
        qint64 rowid = 0;
        for (int skipped = 0; skipped < offset && merged.next(rowid); ++skipped) {
        }
        while (ids.size() < kPage && merged.next(rowid))
            ids.append(rowid);
    }
    sqlite3_stmt *row = nullptr;
    sqlite3_stmt *attachments = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT ROWID, date, is_from_me, text, attributedBody, handle_id, date_edited, "
                       "date_retracted, message_summary_info, guid FROM message WHERE ROWID = ?",
                       -1, &row, nullptr);
    sqlite3_stmt *reactions = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT ROWID, date, is_from_me, handle_id, associated_message_type, text FROM message "
                       "WHERE associated_message_guid IN ('p:0/' || ?1, 'p:1/' || ?1, 'bp:' || ?1)",
                       -1, &reactions, nullptr);
    sqlite3_prepare_v2(db.handle(),
                       "SELECT a.filename, a.mime_type, a.transfer_name FROM attachment a JOIN "
                       "message_attachment_join maj ON maj.attachment_id = a.ROWID WHERE maj.message_id = ?",
                       -1, &attachments, nullptr);
    for (qint64 id : ids) {
        sqlite3_reset(attachments);
        sqlite3_bind_int64(attachments, 1, id);
        stepRows(attachments);
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, id);
        if (sqlite3_step(row) != SQLITE_ROW)
            continue;
        sqlite3_reset(reactions);
        sqlite3_bind_text(reactions, 1, reinterpret_cast<const char *>(sqlite3_column_text(row, 9)), -1,
                          SQLITE_TRANSIENT);
        stepRows(reactions);
    }
    sqlite3_finalize(row);
    sqlite3_finalize(attachments);
    sqlite3_finalize(reactions);
    return ids;
}

qint64 positionFloor(const PagingTarget &target)
{
    RawSqlite db(BenchLibrary::get().database);
    lookUpConversation(db, target);
    MergedScans merged(db, target);
    qint64 position = 0;
    for (qint64 rowid = 0; merged.next(rowid) && rowid != target.oldestRowId;)
        ++position;
    return position;
}

// The export dialog's counts: the merged scans counted, and each row's pictures asked
// for with one prepared statement.
MessageTally tallyFloor(const PagingTarget &target)
{
    RawSqlite db(BenchLibrary::get().database);
    lookUpConversation(db, target);
    sqlite3_stmt *picture = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT 1 FROM message_attachment_join maj JOIN attachment a ON a.ROWID = maj.attachment_id"
                       " WHERE maj.message_id = ? AND COALESCE(a.mime_type, '') LIKE 'image/%' LIMIT 1",
                       -1, &picture, nullptr);
    MessageTally tally;
    {
        MergedScans merged(db, target);
        for (qint64 rowid = 0; merged.next(rowid);) {
            ++tally.allMessages;
            sqlite3_reset(picture);
            sqlite3_bind_int64(picture, 1, rowid);
            if (sqlite3_step(picture) == SQLITE_ROW)
                ++tally.imageMessages;
        }
    }
    sqlite3_finalize(picture);
    return tally;
}

QList<qint64> rowIds(const QList<Message> &messages)
{
    QList<qint64> ids;
    for (const Message &message : messages)
        ids.append(message.rowid);
    std::reverse(ids.begin(), ids.end()); // newest first, as the floor walks
    return ids;
}

void getMessages(benchmark::State &state, const PagingTarget &target, int offset, double budgetMs)
{
    const DatabaseService service(BenchLibrary::get().database);
    const MessagePageRequest request{.limit = kPage, .offset = offset, .newestFirst = true};
    if (rowIds(service.getMessages(target.range, request, nullptr).result()) != pageFloor(target, offset)) {
        state.SkipWithError("the floor's page differs from the program's");
        return;
    }
    againstFloor(
        state, budgetMs,
        [&] { benchmark::DoNotOptimize(service.getMessages(target.range, request, nullptr).result()); },
        [&] { pageFloor(target, offset); });
}

void positionOfMessage(benchmark::State &state, const PagingTarget &target, double budgetMs)
{
    const DatabaseService service(BenchLibrary::get().database);
    if (service.positionOfMessage(target.range, target.oldestRowId, true).result() != positionFloor(target)) {
        state.SkipWithError("the floor's position differs from the program's");
        return;
    }
    againstFloor(
        state, budgetMs,
        [&] {
            benchmark::DoNotOptimize(
                service.positionOfMessage(target.range, target.oldestRowId, true).result());
        },
        [&] { positionFloor(target); });
}

void largestTally(benchmark::State &state)
{
    const DatabaseService service(BenchLibrary::get().database);
    const PagingTarget &target = PagingTarget::largest();
    if (service.countMessages(target.range) != tallyFloor(target)) {
        state.SkipWithError("the floor's counts differ from the program's");
        return;
    }
    againstFloor(
        state, 0, [&] { benchmark::DoNotOptimize(service.countMessages(target.range)); },
        [&] { tallyFloor(target); });
}

void getMessagesFirstPage(benchmark::State &state)
{
    getMessages(state, PagingTarget::nearTwentyThousand(), 0, kPageBudgetMs);
}

void getMessagesFarEnd(benchmark::State &state)
{
    const PagingTarget &target = PagingTarget::nearTwentyThousand();
    getMessages(state, target, int(target.messages) - kPage - 10, kPageBudgetMs);
}

void positionOfOldest(benchmark::State &state)
{
    positionOfMessage(state, PagingTarget::nearTwentyThousand(), kPositionBudgetMs);
}

void largestFirstPage(benchmark::State &state)
{
    getMessages(state, PagingTarget::largest(), 0, 0);
}

void largestFarEnd(benchmark::State &state)
{
    const PagingTarget &target = PagingTarget::largest();
    getMessages(state, target, int(target.messages) - kPage - 10, 0);
}

void largestPositionOfOldest(benchmark::State &state)
{
    positionOfMessage(state, PagingTarget::largest(), 0);
}

} // namespace

BENCHMARK(getMessagesFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(getMessagesFarEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(positionOfOldest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(largestFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(largestFarEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(largestPositionOfOldest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(largestTally)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
