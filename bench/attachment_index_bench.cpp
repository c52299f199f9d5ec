// The attachment index on the large library. Budgets: an unchanged sync of 50,000
// attachments under 1 s; find under 200 ms.
#include "against_floor.h"
#include "bench_support.h"
#include "office_floor.h"
#include "search_floor.h"

#include "binary_messenger.h"
#include "channel_registry.h"
#include "models/attachment_kind.h"
#include "services/index/attachment_indexer.h"
#include "services/index/attachment_search.h"
#include "services/index/attachment_text_extractor.h"
#include "services/library/database_service.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string_view>

namespace {

using bench::await;

// LVT_BENCH_INDEX_DIR keeps the indexes between runs (the full index takes minutes).
void useScratchDataFolder()
{
    static const bool set = [] {
        const QString kept = qEnvironmentVariable("LVT_BENCH_INDEX_DIR");
        qputenv("XDG_DATA_HOME", (kept.isEmpty() ? bench::scratchFolder() + QStringLiteral("/data") : kept).toUtf8());
        return true;
    }();
    (void)set;
}

AttachmentIndexService indexNamed(const QString &name)
{
    useScratchDataFolder();
    AttachmentIndexService index;
    index.forDatabase(bench::largeLibrary() + QLatin1Char('#') + name);
    return index;
}

const QList<AttachmentRecord> &listing()
{
    static const QList<AttachmentRecord> rows = await(DatabaseService(bench::largeLibrary()).listAttachments());
    return rows;
}

QList<AttachmentRecord> listingOf(std::initializer_list<AttachmentKind> kinds, qsizetype limit)
{
    QList<AttachmentRecord> rows;
    for (const AttachmentRecord &row : listing()) {
        const auto kind = attachmentKindOf(row.path);
        if (kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end() && rows.size() < limit)
            rows.append(row);
    }
    return rows;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(benchmark::State &state, double floorMs, double budgetMs = 0)
{
    state.counters["floor_ms"] = floorMs;
    if (budgetMs > 0)
        state.counters["budget_ms"] = budgetMs;
}

// The floor of a first sync: the same rows inserted with one prepared statement in
// one transaction.
double insertFloorMs(const AttachmentIndexService &index)
{
    index.deleteIndex();
    await(index.progress()); // creates the schema
    SQLite::Database db(index.path().toStdString(), SQLite::OPEN_READWRITE);
    QElapsedTimer timer;
    timer.start();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO indexed_attachment (attachment_rowid, message_rowid, path, mime_type,"
                                 " byte_size, file_mtime, state) VALUES (?, ?, ?, ?, ?, ?, 'pending')");
    for (const AttachmentRecord &row : listing()) {
        insert.bind(1, static_cast<int64_t>(row.attachmentRowId));
        insert.bind(2, static_cast<int64_t>(row.messageRowId));
        insert.bind(3, row.path.toStdString());
        if (row.mimeType)
            insert.bind(4, row.mimeType->toStdString());
        else
            insert.bind(4);
        insert.bind(5, static_cast<int64_t>(row.size.value_or(0)));
        insert.bind(6, static_cast<int64_t>(row.mtime.value_or(0)));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
    return msSince(timer);
}

void BM_SyncFirst(benchmark::State &state)
{
    const AttachmentIndexService index = indexNamed(QStringLiteral("sync-first"));
    double floor = insertFloorMs(index);
    for (int i = 0; i < 2; ++i)
        floor = std::min(floor, insertFloorMs(index));
    for (auto _ : state) {
        index.deleteIndex();
        await(index.progress());
        QElapsedTimer timer;
        timer.start();
        await(index.sync(listing()));
        state.SetIterationTime(msSince(timer) / 1000);
    }
    state.counters["attachments"] = double(listing().size());
    report(state, floor);
}
BENCHMARK(BM_SyncFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Whether the extractor reads a file, by the extension of its name, looked at on the
// UTF-16 path as it is.
bool readByExtension(const QString &path)
{
    const QChar *characters = path.constData();
    qsizetype dot = path.size();
    while (dot > 0 && characters[dot - 1] != u'.' && characters[dot - 1] != u'/')
        --dot;
    if (dot == 0 || characters[dot - 1] != u'.' || path.size() - dot > 4)
        return false;
    char extension[4];
    const size_t length = size_t(path.size() - dot);
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = characters[dot + qsizetype(i)].unicode();
        if (c > 0x7F)
            return false;
        extension[i] = char(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    }
    const std::string_view name(extension, length);
    for (const std::string_view known : {"png", "jpg", "jpeg", "heic", "heif", "gif", "tif", "tiff", "webp", "pdf",
                                         "docx", "xlsx"}) {
        if (name == known)
            return true;
    }
    return false;
}

// The floor of an unchanged sync, the best plan by hand: the listing's fingerprint
// (row id, size and time as present flag and 64-bit value, whether the file is read,
// the path's length and UTF-16 code units) hashed in one buffer and compared with the
// stored one, one prepared statement on a connection kept open. Answers whether
// nothing moved.
bool listingUnchanged(sqlite3_stmt *storedFingerprint, const QList<AttachmentRecord> &rows)
{
    // A piece at a time through a buffer that stays in cache.
    constexpr size_t kPiece = 64 * 1024;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::string fields;
    fields.reserve(kPiece + 1024);
    const auto append = [&fields](const std::optional<qint64> &value) {
        const qint64 number = value.value_or(0);
        fields += char(value.has_value());
        fields.append(reinterpret_cast<const char *>(&number), sizeof number);
    };
    for (const AttachmentRecord &row : rows) {
        append(row.attachmentRowId);
        append(row.size);
        append(row.mtime);
        fields += char(readByExtension(row.path));
        append(row.path.size());
        fields.append(reinterpret_cast<const char *>(row.path.constData()), size_t(row.path.size()) * sizeof(QChar));
        if (fields.size() >= kPiece) {
            EVP_DigestUpdate(context, fields.data(), fields.size());
            fields.clear();
        }
    }
    EVP_DigestUpdate(context, fields.data(), fields.size());
    unsigned char digest[SHA256_DIGEST_LENGTH];
    EVP_DigestFinal_ex(context, digest, nullptr);
    EVP_MD_CTX_free(context);
    char hex[2 * SHA256_DIGEST_LENGTH];
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
        hex[2 * i] = "0123456789abcdef"[digest[i] >> 4];
        hex[2 * i + 1] = "0123456789abcdef"[digest[i] & 0xF];
    }
    sqlite3_reset(storedFingerprint);
    const bool same = sqlite3_step(storedFingerprint) == SQLITE_ROW
                      && sqlite3_column_bytes(storedFingerprint, 0) == int(sizeof hex)
                      && std::memcmp(sqlite3_column_text(storedFingerprint, 0), hex, sizeof hex) == 0;
    return same;
}

void BM_SyncUnchanged(benchmark::State &state)
{
    const AttachmentIndexService index = indexNamed(QStringLiteral("sync-unchanged"));
    await(index.sync(listing()));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(index.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *storedFingerprint = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM index_fact WHERE name = 'listingFingerprint'", -1, &storedFingerprint,
                       nullptr);
    // The program stored the fingerprint; the floor computing the same one is what shows
    // that both take the listing as unchanged.
    if (!listingUnchanged(storedFingerprint, listing())) {
        state.SkipWithError("the floor's fingerprint differs from the stored one");
    } else {
        againstFloor(
            state, 1000, [&] { benchmark::DoNotOptimize(await(index.sync(listing()))); },
            [&] { benchmark::DoNotOptimize(listingUnchanged(storedFingerprint, listing())); });
    }
    sqlite3_finalize(storedFingerprint);
    sqlite3_close(db);
    state.counters["attachments"] = double(listing().size());
}
BENCHMARK(BM_SyncUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// Reads one kind of attachment with the real extractor (and the host's recognition in
// this process); the floor is the extractor alone, without the index.
void indexKinds(benchmark::State &state, std::initializer_list<AttachmentKind> kinds, qsizetype limit)
{
    embedding::LocalMessenger messenger;
    ChannelRegistry host(&messenger);
    const AttachmentTextExtractor extractor(&messenger);
    const QList<AttachmentRecord> rows = listingOf(kinds, limit);
    const AttachmentIndexService index = indexNamed(QStringLiteral("kinds-%1").arg(*kinds.begin() == AttachmentKind::photo));

    QElapsedTimer floorTimer;
    floorTimer.start();
    for (const AttachmentRecord &row : rows)
        benchmark::DoNotOptimize(await(extractor.read(row.path)).kind);
    const double floor = msSince(floorTimer);

    int read = 0;
    double wallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        index.deleteIndex();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const AttachmentIndexer indexer([rows] { return QtFuture::makeReadyFuture(QList<AttachmentRecord>(rows)); },
                                        index, [extractor](const QString &path) { return extractor.read(path); });
        read += await(indexer.run({}, {}, {})).read;
        wallMs += msSince(timer);
    }
    // The work runs on other threads, so the rate is per second of wall time.
    state.counters["attachments_per_s"] = read / (wallMs / 1000);
    state.counters["floor_per_s"] = double(rows.size()) / (floor / 1000);
    report(state, floor);
}

void BM_IndexOfficeDocuments(benchmark::State &state)
{
    indexKinds(state, {AttachmentKind::word, AttachmentKind::excel}, 2000);
}
BENCHMARK(BM_IndexOfficeDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndexPhotos(benchmark::State &state)
{
    indexKinds(state, {AttachmentKind::photo}, 100);
}
BENCHMARK(BM_IndexPhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

// Word and Excel documents read one after another, each as a worker of the extractor
// reads it, against the floor: the same files read and scanned by hand, checked first
// to give the same text. Goal: at most 1.5x the floor. Also the rate through read(),
// which adds a hop to the thread pool and back for each document.
void BM_ReadOfficeDocuments(benchmark::State &state)
{
    embedding::LocalMessenger messenger;
    const AttachmentTextExtractor extractor(&messenger);
    const QList<AttachmentRecord> rows = listingOf({AttachmentKind::word, AttachmentKind::excel}, 2000);
    struct Document {
        QString path;
        QByteArray encodedPath;
        bool workbook;
    };
    std::vector<Document> documents;
    for (const AttachmentRecord &row : rows)
        documents.push_back({row.path, QFile::encodeName(row.path), attachmentKindOf(row.path) == AttachmentKind::excel});
    OfficeFloor floor;
    for (const Document &document : documents) {
        const AttachmentReadOutcome read = AttachmentTextExtractor::readOfficeDocument(document.path);
        const auto floorText = floor.text(document.encodedPath.constData(), document.workbook);
        if (!read.text || !floorText || read.text->text.toStdString() != *floorText) {
            const std::string why = "the floor's text differs for " + document.path.toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
    }
    QElapsedTimer asyncTimer;
    asyncTimer.start();
    for (const Document &document : documents)
        benchmark::DoNotOptimize(await(extractor.read(document.path)).kind);
    const double asyncMs = msSince(asyncTimer);

    againstFloor(
        state, 0,
        [&] {
            for (const Document &document : documents)
                benchmark::DoNotOptimize(AttachmentTextExtractor::readOfficeDocument(document.path).kind);
        },
        [&] {
            for (const Document &document : documents)
                benchmark::DoNotOptimize(floor.text(document.encodedPath.constData(), document.workbook));
        });
    const double count = double(documents.size());
    state.counters["documents"] = count;
    state.counters["per_s"] = count / (state.counters["median_ms"].value / 1000);
    state.counters["floor_per_s"] = count / (state.counters["floor_ms"].value / 1000);
    state.counters["via_read_per_s"] = count / (asyncMs / 1000);
}
BENCHMARK(BM_ReadOfficeDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// The whole large library indexed once. Copies at benchmark scale are hard links to
// a small pool of files, so each distinct file (by inode) is read once and its
// outcome reused; everything else is the real run.
const AttachmentIndexService &fullIndex()
{
    static const AttachmentIndexService index = [] {
        const AttachmentIndexService full = indexNamed(QStringLiteral("full"));
        const IndexProgress kept = await(full.progress());
        if (kept.firstPassComplete && kept.pending == 0)
            return full;
        full.deleteIndex();
        embedding::LocalMessenger messenger;
        ChannelRegistry host(&messenger);
        const AttachmentTextExtractor extractor(&messenger);
        auto cache = std::make_shared<std::map<ino_t, AttachmentReadOutcome>>();
        const AttachmentIndexer indexer(
            [] { return QtFuture::makeReadyFuture(QList<AttachmentRecord>(listing())); }, full,
            [extractor, cache](const QString &path) -> QFuture<AttachmentReadOutcome> {
                struct stat info {};
                if (::stat(QFile::encodeName(path).constData(), &info) != 0)
                    return extractor.read(path);
                if (const auto found = cache->find(info.st_ino); found != cache->end())
                    return QtFuture::makeReadyFuture(found->second);
                return extractor.read(path).then([cache, inode = info.st_ino](const AttachmentReadOutcome &outcome) {
                    cache->emplace(inode, outcome);
                    return outcome;
                });
            });
        QElapsedTimer timer;
        timer.start();
        const IndexRunReport report = await(indexer.run({}, {}, {}));
        std::fprintf(stderr, "full index: %d attachments read in %.1f s (%zu distinct files)\n", report.read,
                     double(timer.elapsed()) / 1000, cache->size());
        return full;
    }();
    return index;
}

// The rarest and the most common term of the indexed texts.
std::pair<QString, QString> rareAndCommonWords()
{
    SQLite::Database db(fullIndex().path().toStdString(), SQLite::OPEN_READWRITE);
    db.exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.vocabulary USING fts5vocab(main, attachment_text, row)");
    const auto word = [&db](const char *order) {
        return QString::fromUtf8(
            db.execAndGet(std::string("SELECT term FROM temp.vocabulary WHERE length(term) > 3 AND term GLOB '[a-z]*'"
                                      " ORDER BY doc ")
                          + order + ", term LIMIT 1")
                .getText());
    };
    return {word("ASC"), word("DESC")};
}

// Against the best plan by hand (search_floor.h), checked first to give the same
// matches in the same order, each with the same copies, snippet and score.
void find(benchmark::State &state, bool common)
{
    const AttachmentIndexService &index = fullIndex();
    const auto [rare, frequent] = rareAndCommonWords();
    const QString word = common ? frequent : rare;
    state.SetLabel(word.toStdString());

    const SearchQuery query = SearchQuery::parse(word);
    const QStringList needles = AttachmentSearch::needlesOf(query);
    SearchFloor floor(index.path());
    const QList<AttachmentFileMatch> floorMatches = floor.find(word, needles);

    const AttachmentSearch search(index);
    const QList<AttachmentFileMatch> matches = await(search.find(query));
    if (matches != floorMatches) {
        state.SkipWithError("the program's matches differ from the floor's");
        return;
    }
    // Rows are attachments; a match is one file content with all its copies, and the
    // benchmark library's copies share a small pool of files, so many rows make few
    // matches.
    qsizetype copies = 0;
    for (const AttachmentFileMatch &match : matches)
        copies += match.copies.size();
    againstFloor(
        state, 200, [&] { benchmark::DoNotOptimize(await(search.find(query))); },
        [&] { benchmark::DoNotOptimize(floor.find(word, needles)); });
    state.counters["matches"] = double(matches.size());
    state.counters["copies"] = double(copies);
}

void BM_FindRareWord(benchmark::State &state)
{
    find(state, false);
}
BENCHMARK(BM_FindRareWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FindCommonWord(benchmark::State &state)
{
    find(state, true);
}
BENCHMARK(BM_FindCommonWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
