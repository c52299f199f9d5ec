// The library search over the million-message library: a rare word, a common word and
// two-word queries. Goal: a two-word search ≤ 0.6 s; each ≤ 1.3× its floor.
// Floor: the same candidate statements on the bare C API with the attributed-body test as
// a plain C function, stepped for the first 200 candidates, with their hit rows; no
// decoding, no records.
#include "against_floor.h"
#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

#include <QStringList>

namespace {

constexpr double kTwoWordBudgetMs = 600;

// The candidates of one slice, newest first, with the hit rows of the first ones walked;
// answers how many were walked.
int walkSlice(RawSqlite &db, const QStringList &needles, const char *table, const char *slice,
              long long windowStart, int wanted)
{
    QByteArray likes;
    QByteArray tests;
    for (qsizetype i = 0; i < needles.size(); ++i) {
        likes += QByteArray(i ? " AND " : "") + "m.text LIKE ? ESCAPE '\\'";
        tests += " AND lv_blob_contains(m.attributedBody, ?)";
    }
    const QByteArray sql = QByteArray("SELECT m.ROWID FROM ") + table + " WHERE ((" + likes +
                           ") OR ((m.text IS NULL OR m.text = '') AND m.attributedBody IS NOT NULL" + tests +
                           ")) AND (m.date_retracted IS NULL OR m.date_retracted = 0)" + slice +
                           " ORDER BY m.date DESC, m.ROWID DESC";
    sqlite3_stmt *found = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &found, nullptr);
    QByteArrayList values;
    for (const QString &needle : needles)
        values.append('%' + needle.toUtf8() + '%');
    for (const QString &needle : needles)
        values.append(needle.toUtf8());
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(found, i + 1, values.at(i).constData(), int(values.at(i).size()), SQLITE_STATIC);
    sqlite3_bind_int64(found, int(values.size()) + 1, windowStart);
    sqlite3_stmt *row = nullptr;
    sqlite3_prepare_v2(
        db.handle(),
        "SELECT m.ROWID, m.date, m.is_from_me, m.date_edited, COALESCE(h.id, ''), "
        "COALESCE(h.service, ''), COALESCE(c.chat_identifier, ''), c.display_name, m.text, "
        "m.attributedBody FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID LEFT JOIN chat c "
        "ON c.ROWID = (SELECT MIN(cmj.chat_id) FROM chat_message_join cmj WHERE cmj.message_id = "
        "m.ROWID) WHERE m.ROWID = ?",
        -1, &row, nullptr);
    int walked = 0;
    for (; walked < wanted && sqlite3_step(found) == SQLITE_ROW; ++walked) {
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, sqlite3_column_int64(found, 0));
        stepRows(row);
    }
    sqlite3_finalize(found);
    sqlite3_finalize(row);
    return walked;
}

// The same two slices as the search: the newest 20,000 messages through the date index,
// then, unless 200 candidates were found, the older ones by a plain scan.
void searchFloor(const QStringList &needles)
{
    RawSqlite db(BenchLibrary::get().database);
    db.registerBlobTest();
    sqlite3_stmt *window = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT date FROM message WHERE date IS NOT NULL ORDER BY date DESC LIMIT 1 "
                       "OFFSET 19999",
                       -1, &window, nullptr);
    sqlite3_step(window);
    const long long windowStart = sqlite3_column_int64(window, 0);
    sqlite3_finalize(window);
    const int walked = walkSlice(db, needles, "message m", " AND m.date >= ?", windowStart, 200);
    if (walked < 200)
        walkSlice(db, needles, "message m NOT INDEXED", " AND (m.date < ? OR m.date IS NULL)", windowStart,
                  200 - walked);
}

void searchMessages(benchmark::State &state, const QString &query, double budgetMs)
{
    const DatabaseService service(BenchLibrary::get().database);
    againstFloor(
        state, budgetMs, [&] { benchmark::DoNotOptimize(service.searchMessages(SearchQuery::parse(query), {}, false).result()); },
        [&] { searchFloor(query.split(QLatin1Char(' '))); });
}

void searchRareWord(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("springfield"), 0);
}

void searchCommonWord(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("the"), 0);
}

// 22,000 hits: the newest messages hold 200 of them.
void searchTwoWords(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("water plants"), kTwoWordBudgetMs);
}

// 5,100 hits, 131 among the newest 20,000 messages: the older ones are scanned too.
void searchTwoWordsBeyondTheNewest(benchmark::State &state)
{
    searchMessages(state, QStringLiteral("harbor street"), kTwoWordBudgetMs);
}

} // namespace

BENCHMARK(searchRareWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(searchCommonWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(searchTwoWords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(searchTwoWordsBeyondTheNewest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
