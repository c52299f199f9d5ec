// The sidebar listing. Goal: ≤ 1.0 s on the million-message library; ≤ 1.3× the floor.
// Floor: the bare reads the listing needs (chats, member counts, every message's handle
// and date from their covering index, every chat_message_join row, the handles). The
// best pure-SQL formulation of the three grouped queries is reported as sql_ms.
#include "against_floor.h"
#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

namespace {

constexpr double kBudgetMs = 1000;

void bareReads(const QString &path)
{
    RawSqlite db(path);
    db.stepAll("SELECT ROWID, chat_identifier, display_name, service_name FROM chat");
    db.stepAll("SELECT chat_id, COUNT(DISTINCT handle_id) FROM chat_handle_join GROUP BY chat_id");
    db.stepAll("SELECT ROWID, handle_id, date FROM message");
    db.stepAll("SELECT chat_id, message_id FROM chat_message_join");
    db.stepAll("SELECT ROWID, id, service FROM handle ORDER BY ROWID");
}

// The fastest SQL we found for the three grouped queries (same rows, same order).
void bestSql(const QString &path)
{
    RawSqlite db(path);
    db.stepAll(
        "SELECT h.ROWID, h.id, h.service, (SELECT MAX(date) FROM message WHERE handle_id = h.ROWID) AS d "
        "FROM handle h WHERE EXISTS (SELECT 1 FROM message m WHERE m.handle_id = h.ROWID AND (NOT EXISTS "
        "(SELECT 1 FROM chat_message_join j WHERE j.message_id = m.ROWID) OR EXISTS (SELECT 1 FROM "
        "chat_message_join j LEFT JOIN chat c ON c.ROWID = j.chat_id WHERE j.message_id = m.ROWID AND "
        "COALESCE(c.chat_identifier, '') NOT LIKE 'chat%'))) ORDER BY d DESC");
    db.stepAll(
        "SELECT h.ROWID, h.id, h.service, MAX(m.date) AS d FROM handle h JOIN chat c ON c.chat_identifier = "
        "h.id JOIN chat_message_join j ON j.chat_id = c.ROWID JOIN message m ON m.ROWID = j.message_id "
        "GROUP BY h.ROWID ORDER BY d DESC");
    db.stepAll(
        "SELECT c.ROWID, c.chat_identifier, c.display_name, c.service_name, (SELECT MAX(m.date) FROM "
        "chat_message_join j JOIN message m ON m.ROWID = j.message_id WHERE j.chat_id = c.ROWID) AS d FROM "
        "chat c WHERE c.chat_identifier LIKE 'chat%' AND (SELECT COUNT(DISTINCT handle_id) FROM "
        "chat_handle_join WHERE chat_id = c.ROWID) > 1 AND EXISTS (SELECT 1 FROM chat_message_join j JOIN "
        "message m ON m.ROWID = j.message_id WHERE j.chat_id = c.ROWID) ORDER BY d DESC");
}

void getConversations(benchmark::State &state, void (*floor)(const QString &))
{
    const QString path = BenchLibrary::get().database;
    const DatabaseService service(path);
    againstFloor(
        state, kBudgetMs, [&] { benchmark::DoNotOptimize(service.getConversations().result()); },
        [&] { floor(path); });
}

} // namespace

BENCHMARK_CAPTURE(getConversations, bareReads, bareReads)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK_CAPTURE(getConversations, bestSql, bestSql)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
