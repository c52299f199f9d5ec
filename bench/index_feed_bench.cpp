// What the attachment index reads from the library: the fingerprint it polls every
// minute and the attachment listing it synchronises with.
// Goals: the fingerprint of an unchanged library ≤ 5 ms, the listing ≤ 0.3 s; ≤ 1.3× floor.
// Floors: the one-scan fingerprint statement, and the listing statement followed by the
// fewest looks that keep to the Attachments folder (links not followed, relative to the
// folder: the two folder levels many files share once, then each file's own folder and
// the file), on the bare C API. (openat2 beneath the folder and fstat cost twice that.)
#include "against_floor.h"
#include "bench_library.h"
#include "raw_sqlite.h"
#include "services/library/database_service.h"

#include <QFile>

#include <cstring>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const std::string attachments =
        QFile::encodeName(path.chopped(8)).toStdString() + "/Attachments"; // without "/chat.db"
    const int folder = ::open(attachments.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    RawSqlite db(path);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(
        db.handle(),
        "SELECT a.ROWID, MIN(m.ROWID), a.filename, a.mime_type FROM attachment a JOIN "
        "message_attachment_join maj ON maj.attachment_id = a.ROWID JOIN message m ON m.ROWID = "
        "maj.message_id WHERE a.filename IS NOT NULL AND a.filename != '' AND (m.date_retracted IS "
        "NULL OR m.date_retracted = 0) GROUP BY a.ROWID ORDER BY a.ROWID",
        -1, &statement, nullptr);
    std::unordered_map<std::string, bool> shared; // "6d/14": a real folder
    const auto isFolder = [folder](const std::string &name) {
        struct stat facts {};
        return ::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(facts.st_mode);
    };
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string file = reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)) +
                                 std::strlen("~/Library/Messages/Attachments/");
        const std::size_t own = file.rfind('/');
        const std::size_t levels = file.rfind('/', own - 1);
        const std::string top = file.substr(0, file.find('/'));
        const std::string two = file.substr(0, levels);
        const auto checked = [&](const std::string &name) {
            const auto known = shared.find(name);
            return known != shared.end() ? known->second : shared.emplace(name, isFolder(name)).first->second;
        };
        struct stat facts {};
        benchmark::DoNotOptimize(checked(top) && checked(two) && isFolder(file.substr(0, own)) &&
                                 ::fstatat(folder, file.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISREG(facts.st_mode));
    }
    sqlite3_finalize(statement);
    ::close(folder);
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
