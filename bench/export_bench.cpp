// Exporting one conversation of the large library to each format, end to end (build
// and write), against the floor of writing the bare message texts.
//
//   [LVT_BENCH_LIBRARY=…/chat.db] [LVT_BENCH_CONVERSATION=key] export_bench
//
// Without a key the conversation whose message count is nearest 20,000 is taken.
// Budgets for 20,000 messages on the 2-core build machine: TXT and CSV ≤ 1 s, HTML
// without pictures ≤ 1.5 s, PDF ≤ 30 s, peak memory ≤ 500 MB (run one format per
// process, with --benchmark_filter, to read its peak). The medians count.
#include "bench_support.h"
#include "services/export/csv_export_service.h"
#include "services/library/database_service.h"
#include "services/export/export_saving.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"
#include "services/platform/emoji_images.h"

#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr qint64 kBudgetMessages = 20000;

QString outputPath(const char *extension)
{
    return QDir(bench::scratchFolder()).filePath(QStringLiteral("export.") + QLatin1String(extension));
}

ExportRequest load(const QString &dbPath, const QString &wantedKey)
{
    const DatabaseService database(dbPath);
    QList<Conversation> conversations = bench::await(database.getConversations());
    std::optional<Conversation> chosen;
    qint64 most = -1;
    for (const Conversation &conversation : conversations) {
        const ConversationRange range{conversation.handle.id, conversation.chatRowId,
                                      conversation.handle.isGroup};
        const qint64 count = database.countMessages(range).value_or(MessageTally()).allMessages;
        if (conversation.handle.id == wantedKey || (wantedKey.isEmpty() && count > most)) {
            chosen = conversation;
            most = count;
        }
    }
    ExportRequest request;
    if (!chosen)
        return request;
    const ConversationRange range{chosen->handle.id, chosen->chatRowId, chosen->handle.isGroup};
    for (int offset = 0;; offset += 1000) {
        const QList<Message> page = bench::await(
            database.getMessages(range, {.limit = 1000, .offset = offset, .newestFirst = false}, nullptr));
        request.messages.append(page);
        if (page.size() < 1000)
            break;
    }
    request.displayName = chosen->handle.displayName.value_or(chosen->handle.id);
    if (!chosen->handle.isGroup)
        request.handleId = chosen->handle.id;
    std::reverse(request.messages.begin(), request.messages.end());
    return request;
}

// The least any text export does: every message's text, joined, written.
void writeBareTexts(const ExportRequest &request)
{
    QString text;
    for (const Message &message : request.messages)
        text += message.text.value_or(QString()) + QLatin1Char('\n');
    ExportSaving::writeFile(outputPath("floor"), text.toUtf8());
}

struct BenchData {
    ExportRequest request;
    double floorSeconds = 0;
};

// Loaded on first use, once the application object exists.
const BenchData &data()
{
    static const BenchData loaded = [] {
        BenchData prepared{load(bench::largeLibrary(), qEnvironmentVariable("LVT_BENCH_CONVERSATION")), 0};
        if (prepared.request.messages.isEmpty()) {
            std::fprintf(stderr, "no conversation with messages in the library\n");
            std::exit(2);
        }
        QElapsedTimer timer;
        timer.start();
        writeBareTexts(prepared.request);
        prepared.floorSeconds = std::max(1e-6, double(timer.nsecsElapsed()) / 1e9);
        std::printf("%s: %lld messages; floor %.1f ms\n", qPrintable(prepared.request.displayName),
                    static_cast<long long>(prepared.request.messages.size()), prepared.floorSeconds * 1000);
        return prepared;
    }();
    return loaded;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

template <typename Run> void measure(benchmark::State &state, Run run)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const ExportResult result = bench::await(run());
        if (result.status != ExportResult::Status::saved)
            state.SkipWithError(qPrintable(result.error));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["x_floor"] = double(timer.nsecsElapsed()) / 1e9 / data().floorSeconds;
    }
    state.counters["messages"] = double(data().request.messages.size());
    state.counters["peak_MB"] = peakMegabytes();
}

SaveLocationChooser to(const char *extension)
{
    return ExportLocation::fixedChooser(outputPath(extension), {});
}

void BM_Floor(benchmark::State &state)
{
    const ExportRequest &request = data().request;
    for (auto _ : state)
        writeBareTexts(request);
}

void BM_Txt(benchmark::State &state)
{
    measure(state, [] { return TxtExportService::exportConversation(data().request, to("txt")); });
}

void BM_Csv(benchmark::State &state)
{
    measure(state, [] { return CsvExportService::exportConversation(data().request, to("csv")); });
}

void BM_HtmlWithoutPictures(benchmark::State &state)
{
    ExportRequest request = data().request;
    for (Message &message : request.messages)
        message.attachmentPath.reset();
    measure(state, [&request] { return HtmlExportService::exportConversation(request, {}, to("html")); });
}

void BM_Html(benchmark::State &state)
{
    measure(state, [] { return HtmlExportService::exportConversation(data().request, {}, to("html")); });
}

void BM_Pdf(benchmark::State &state)
{
    // No host: emoji are written as code points.
    const auto emoji = std::make_shared<EmojiImages>(nullptr);
    measure(state,
            [&emoji] { return PdfExportService::exportConversation(data().request, {}, to("pdf"), emoji); });
}

} // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Txt)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Csv)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_HtmlWithoutPictures)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Html)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Pdf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
