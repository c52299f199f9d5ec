// The library search over the million-message library: a rare word, a common word and
// two-word queries. Goal: a two-word search ≤ 0.6 s; each ≤ 1.5× its floor.
// Floor: the best plan for the query written by hand on the bare C API, with the
// attributed-body test as a plain C function and the hit rows of the first 200
// candidates read, no decoding, no records. For a word found all over the library that
// is the date index walked newest first until 200 candidates are found; for a rare word,
// which needs every message, a plain scan with the few candidates sorted. Before the
// timing, the floor's candidates are checked against the program's hits.
#include "against_floor.h"
#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

#include <QStringList>

namespace {

constexpr double kTwoWordBudgetMs = 600;

enum class Plan { WalkDateIndex, ScanAndSort };

// The first 200 candidates newest first, with their hit rows read.
QList<qint64> searchFloor(const QStringList &needles, Plan plan)
{
    RawSqlite db(BenchLibrary::get().database);
    db.registerBlobTest();
    QByteArray likes;
    QByteArray tests;
    for (qsizetype i = 0; i < needles.size(); ++i) {
        likes += QByteArray(i ? " AND " : "") + "m.text LIKE ? ESCAPE '\\'";
        tests += " AND lv_blob_contains(m.attributedBody, ?)";
    }
    const QByteArray sql = QByteArray("SELECT m.ROWID FROM message m ") +
                           (plan == Plan::WalkDateIndex ? "INDEXED BY message_idx_date" : "NOT INDEXED") +
                           " WHERE ((" + likes +
                           ") OR ((m.text IS NULL OR m.text = '') AND m.attributedBody IS "
                           "NOT NULL" +
                           tests +
                           ")) AND (m.date_retracted IS NULL OR m.date_retracted = 0) "
                           "ORDER BY m.date DESC, m.ROWID DESC";
    sqlite3_stmt *found = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &found, nullptr);
    QByteArrayList values;
    for (const QString &needle : needles)
        values.append('%' + needle.toUtf8() + '%');
    for (const QString &needle : needles)
        values.append(needle.toUtf8());
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(found, i + 1, values.at(i).constData(), int(values.at(i).size()), SQLITE_STATIC);
    sqlite3_stmt *row = nullptr;
    sqlite3_prepare_v2(
        db.handle(),
        "SELECT m.ROWID, m.date, m.is_from_me, m.date_edited, COALESCE(h.id, ''), "
        "COALESCE(h.service, ''), COALESCE(c.chat_identifier, ''), c.display_name, m.text, "
        "m.attributedBody FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID LEFT JOIN chat c "
        "ON c.ROWID = (SELECT MIN(cmj.chat_id) FROM chat_message_join cmj WHERE cmj.message_id = "
        "m.ROWID) WHERE m.ROWID = ?",
        -1, &row, nullptr);
    QList<qint64> candidates;
    while (candidates.size() < 200 && sqlite3_step(found) == SQLITE_ROW) {
        candidates.append(sqlite3_column_int64(found, 0));
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, candidates.last());
        stepRows(row);
    }
    sqlite3_finalize(found);
    sqlite3_finalize(row);
    return candidates;
}

void searchMessages(benchmark::State &state, const QString &query, double budgetMs, Plan plan)
{
    const DatabaseService service(BenchLibrary::get().database);
    const QStringList needles = query.split(QLatin1Char(' '));
    QList<qint64> hits;
    for (const SearchResult &hit : service.searchMessages(SearchQuery::parse(query), {}, false).result())
        hits.append(hit.rowid);
    if (hits != searchFloor(needles, plan)) {
        state.SkipWithError("the floor's candidates differ from the program's hits");
        return;
    }
    againstFloor(
        state, budgetMs,
        [&] {
            benchmark::DoNotOptimize(service.searchMessages(SearchQuery::parse(query), {}, false).result());
        },
        [&] { searchFloor(needles, plan); });
}

void searchRareWord(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("springfield"), 0, Plan::ScanAndSort);
}

void searchCommonWord(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("the"), 0, Plan::WalkDateIndex);
}

// 22,000 hits: the newest messages hold 200 of them.
void searchTwoWords(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("water plants"), kTwoWordBudgetMs, Plan::WalkDateIndex);
}

// 5,100 hits, 131 among the newest 20,000 messages: the walk goes on into older ones.
void searchTwoWordsBeyondTheNewest(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("harbor street"), kTwoWordBudgetMs, Plan::WalkDateIndex);
}

} // namespace

BENCHMARK(searchRareWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(searchCommonWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(searchTwoWords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(searchTwoWordsBeyondTheNewest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
