// Exporting one large conversation to each format, end to end (build and write),
// against the floor of writing the bare message texts.
//
//   LVT_BENCH_DB=…/Library/Messages/chat.db [LVT_BENCH_CONVERSATION=key] export_bench
//
// Without a key the conversation with the most messages is taken. Budgets for 20,000
// messages on the 2-core build machine: TXT and CSV ≤ 1 s, HTML without pictures
// ≤ 1.5 s, PDF ≤ 30 s, peak memory ≤ 500 MB (run one format per process, with
// --benchmark_filter, to read its peak). The medians of the repetitions count.
#include "future_wait.h"
#include "services/csv_export_service.h"
#include "services/database_service.h"
#include "services/export_saving.h"
#include "services/html_export_service.h"
#include "services/pdf_export_service.h"
#include "services/txt_export_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

ExportRequest benchRequest;
double floorSeconds = 0;

QString outputPath(const char *extension)
{
    return QDir::temp().filePath(QStringLiteral("larkvault_bench_out.") + QLatin1String(extension));
}

ExportRequest load(const QString &dbPath, const QString &wantedKey)
{
    const DatabaseService database(dbPath);
    QList<Conversation> conversations = awaited(database.getConversations());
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
        const QList<Message> page = awaited(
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
void writeBareTexts()
{
    QString text;
    for (const Message &message : benchRequest.messages)
        text += message.text.value_or(QString()) + QLatin1Char('\n');
    ExportSaving::writeFile(outputPath("floor"), text.toUtf8());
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
        const ExportResult result = awaited(run());
        if (result.status != ExportResult::Status::saved)
            state.SkipWithError(qPrintable(result.error));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["x_floor"] = double(timer.nsecsElapsed()) / 1e9 / floorSeconds;
    }
    state.counters["messages"] = double(benchRequest.messages.size());
    state.counters["peak_MB"] = peakMegabytes();
}

SaveLocationChooser to(const char *extension)
{
    return ExportLocation::fixedChooser(outputPath(extension), {});
}

void BM_Floor(benchmark::State &state)
{
    for (auto _ : state)
        writeBareTexts();
}

void BM_Txt(benchmark::State &state)
{
    measure(state, [] { return TxtExportService::exportConversation(benchRequest, to("txt")); });
}

void BM_Csv(benchmark::State &state)
{
    measure(state, [] { return CsvExportService::exportConversation(benchRequest, to("csv")); });
}

void BM_HtmlWithoutPictures(benchmark::State &state)
{
    ExportRequest request = benchRequest;
    for (Message &message : request.messages)
        message.attachmentPath.reset();
    measure(state, [&request] { return HtmlExportService::exportConversation(request, {}, to("html")); });
}

void BM_Html(benchmark::State &state)
{
    measure(state, [] { return HtmlExportService::exportConversation(benchRequest, {}, to("html")); });
}

void BM_Pdf(benchmark::State &state)
{
    measure(state, [] { return PdfExportService::exportConversation(benchRequest, {}, to("pdf")); });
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dbPath = qEnvironmentVariable("LVT_BENCH_DB");
    if (dbPath.isEmpty()) {
        std::fprintf(stderr, "Set LVT_BENCH_DB to a Messages library (larkvault-mklibrary makes one).\n");
        return 2;
    }
    benchRequest = load(dbPath, qEnvironmentVariable("LVT_BENCH_CONVERSATION"));
    if (benchRequest.messages.isEmpty()) {
        std::fprintf(stderr, "No conversation with messages in %s\n", qPrintable(dbPath));
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    writeBareTexts();
    floorSeconds = std::max(1e-6, double(timer.nsecsElapsed()) / 1e9);
    std::printf("%s: %lld messages; floor %.1f ms\n", qPrintable(benchRequest.displayName),
                static_cast<long long>(benchRequest.messages.size()), floorSeconds * 1000);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
