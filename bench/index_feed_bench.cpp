// What the attachment index reads from the library: the fingerprint it polls every
// minute and the attachment listing it synchronises with.
// Goals: the fingerprint of an unchanged library ≤ 5 ms, the listing ≤ 0.3 s; ≤ 1.3× floor.
// Floors: the one-scan fingerprint statement, and the listing statement followed by a
// stat of each file, on the bare C API.
#include "against_floor.h"
#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

#include <QFile>

#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

constexpr double kUnchangedBudgetMs = 5;
constexpr double kListingBudgetMs = 300;

void fingerprintFloor()
{
    RawSqlite db(BenchLibrary::get().database);
    db.stepAll(
        "SELECT (SELECT MAX(ROWID) FROM message), (SELECT MAX(ROWID) FROM attachment), (SELECT COUNT(*) FROM "
        "attachment), MAX(date_edited), MAX(date_retracted) FROM message");
}

void listingFloor()
{
    const QString path = BenchLibrary::get().database;
    const std::string folder = QFile::encodeName(path.chopped(8)).toStdString(); // without "/chat.db"
    RawSqlite db(path);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(
        db.handle(),
        "SELECT a.ROWID, MIN(m.ROWID), a.filename, a.mime_type FROM attachment a JOIN "
        "message_attachment_join maj ON maj.attachment_id = a.ROWID JOIN message m ON m.ROWID = "
        "maj.message_id WHERE a.filename IS NOT NULL AND a.filename != '' AND (m.date_retracted IS "
        "NULL OR m.date_retracted = 0) GROUP BY a.ROWID ORDER BY a.ROWID",
        -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *filename = reinterpret_cast<const char *>(sqlite3_column_text(statement, 2));
        const std::string file = folder + "/" + (filename + std::strlen("~/Library/Messages/"));
        struct stat facts {};
        benchmark::DoNotOptimize(::stat(file.c_str(), &facts));
    }
    sqlite3_finalize(statement);
}

void fingerprintUnchanged(benchmark::State &state)
{
    const DatabaseService service(BenchLibrary::get().database);
    service.libraryFingerprint().result();
    againstFloor(
        state, kUnchangedBudgetMs, [&] { benchmark::DoNotOptimize(service.libraryFingerprint().result()); },
        fingerprintFloor);
}

// A service of its own each time: nothing read before, as after a change on disk.
void fingerprintChanged(benchmark::State &state)
{
    againstFloor(
        state, 0,
        [&] {
            benchmark::DoNotOptimize(
                DatabaseService(BenchLibrary::get().database).libraryFingerprint().result());
        },
        fingerprintFloor);
}

void listAttachments(benchmark::State &state)
{
    const DatabaseService service(BenchLibrary::get().database);
    againstFloor(
        state, kListingBudgetMs, [&] { benchmark::DoNotOptimize(service.listAttachments().result()); },
        listingFloor);
}

} // namespace

BENCHMARK(fingerprintUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(fingerprintChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(listAttachments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
