// Pages and positions in the one-to-one conversation closest to 20,000 messages.
// Goals: a page of 200 ≤ 30 ms, a position ≤ 50 ms; each ≤ 1.3× its floor.
// Floor: the same statements on the bare C API (the conversation's handles and chats,
// the ordered union of (ROWID, date), then for a page each of the 200 full rows and its
// attachments), decoding nothing.
#include "against_floor.h"
#include "bench_library.h"
#include "bench_targets.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

namespace {

constexpr double kPageBudgetMs = 30;
constexpr double kPositionBudgetMs = 50;
constexpr int kPage = 200;

QByteArray orderedUnion(const PagingTarget &target)
{
    return "SELECT m.ROWID AS rid, m.date AS d FROM message m WHERE m.handle_id IN (" +
           idList(target.handleIds) +
           ") UNION SELECT m.ROWID, m.date FROM message m JOIN chat_message_join cmj ON cmj.message_id = "
           "m.ROWID "
           "WHERE cmj.chat_id IN (" +
           idList(target.chatIds) + ") ORDER BY d DESC, rid DESC";
}

void lookUpConversation(RawSqlite &db, const PagingTarget &target)
{
    const QByteArray key = target.range.key.toUtf8();
    db.stepAll("SELECT ROWID FROM handle WHERE id = ?", key.constData());
    db.stepAll("SELECT DISTINCT ROWID FROM chat WHERE chat_identifier = ?", key.constData());
}

void pageFloor(const PagingTarget &target, int offset)
{
    RawSqlite db(BenchLibrary::get().database);
    lookUpConversation(db, target);
    const QByteArray sql = orderedUnion(target) + " LIMIT " + QByteArray::number(kPage) + " OFFSET " +
                           QByteArray::number(offset);
    sqlite3_stmt *page = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &page, nullptr);
    QList<qint64> ids;
    while (sqlite3_step(page) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(page, 0));
    sqlite3_finalize(page);
    sqlite3_stmt *row = nullptr;
    sqlite3_stmt *attachments = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT ROWID, date, is_from_me, text, attributedBody, handle_id, date_edited, "
                       "date_retracted, message_summary_info FROM message WHERE ROWID = ?",
                       -1, &row, nullptr);
    sqlite3_prepare_v2(db.handle(),
                       "SELECT a.filename, a.mime_type, a.transfer_name FROM attachment a JOIN "
                       "message_attachment_join maj ON maj.attachment_id = a.ROWID WHERE maj.message_id = ?",
                       -1, &attachments, nullptr);
    for (qint64 id : ids) {
        for (sqlite3_stmt *statement : {row, attachments}) {
            sqlite3_reset(statement);
            sqlite3_bind_int64(statement, 1, id);
            stepRows(statement);
        }
    }
    sqlite3_finalize(row);
    sqlite3_finalize(attachments);
}

void positionFloor(const PagingTarget &target)
{
    RawSqlite db(BenchLibrary::get().database);
    lookUpConversation(db, target);
    sqlite3_stmt *ordered = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT rid FROM (" + orderedUnion(target) + ")", -1, &ordered, nullptr);
    while (sqlite3_step(ordered) == SQLITE_ROW && sqlite3_column_int64(ordered, 0) != target.oldestRowId) {
    }
    sqlite3_finalize(ordered);
}

void getMessages(benchmark::State &state, int offset)
{
    const PagingTarget &target = PagingTarget::get();
    const DatabaseService service(BenchLibrary::get().database);
    const MessagePageRequest request{.limit = kPage, .offset = offset, .newestFirst = true};
    againstFloor(
        state, kPageBudgetMs,
        [&] { benchmark::DoNotOptimize(service.getMessages(target.range, request, nullptr).result()); },
        [&] { pageFloor(target, offset); });
}

void getMessagesFirstPage(benchmark::State &state)
{
    getMessages(state, 0);
}

void getMessagesFarEnd(benchmark::State &state)
{
    getMessages(state, int(PagingTarget::get().messages) - kPage - 10);
}

void positionOfMessage(benchmark::State &state)
{
    const PagingTarget &target = PagingTarget::get();
    const DatabaseService service(BenchLibrary::get().database);
    againstFloor(
        state, kPositionBudgetMs,
        [&] {
            benchmark::DoNotOptimize(
                service.positionOfMessage(target.range, target.oldestRowId, true).result());
        },
        [&] { positionFloor(target); });
}

} // namespace

BENCHMARK(getMessagesFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(getMessagesFarEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(positionOfMessage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
