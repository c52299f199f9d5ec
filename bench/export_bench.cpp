// Exporting the largest conversation of the million-message library, whole: every
// message loaded in one pass, then the document written (no attachment index). Each
// format is timed against the export floor: one statement over the conversation's rows
// on the bare sqlite3 C API, the bodies decoded, one bare line per message written.
//
//   LVT_BENCH_LIBRARY=…/chat.db export_bench          each format in a process of its own
//   LVT_BENCH_LIBRARY=…/chat.db export_bench --benchmark_filter=Txt    one format
//
// Without LVT_BENCH_CONVERSATION (a conversation key) the conversation with the most
// messages is taken. Prints per format the median, the floor's median, their ratio and
// the process's peak memory (one format per process, so the peak is that format's).
// Goals on the 2-core build machine, 198,065 messages: TXT and CSV ≤ 3 s, HTML ≤ 8 s,
// peak memory ≤ 400 MB; PDF linear in its pages (its ms per page is printed).
#include "against_floor.h"
#include "bench_support.h"
#include "binary_messenger.h"
#include "channel_registry.h"
#include "raw_sqlite.h"
#include "services/export/csv_export_service.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"
#include "services/library/attributed_body_parser.h"
#include "services/library/conversation_rows.h"
#include "services/library/database_service.h"
#include "services/library/library_connection.h"
#include "services/platform/emoji_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kTextBudgetMs = 3000;
constexpr double kHtmlBudgetMs = 8000;

struct Target {
    Conversation conversation{};
    ConversationRange range{};
    qint64 messages = 0;
    QList<qint64> handleIds{};
    QList<qint64> chatIds{};
};

QString outputPath(const char *extension)
{
    return QDir(bench::scratchFolder()).filePath(QStringLiteral("export.") + QLatin1String(extension));
}

ConversationRange rangeOf(const Conversation &conversation)
{
    return {conversation.handle.id, conversation.chatRowId, conversation.handle.isGroup};
}

const Target &target()
{
    static const Target found = [] {
        const DatabaseService database(bench::largeLibrary());
        const QString wanted = qEnvironmentVariable("LVT_BENCH_CONVERSATION");
        Target best;
        for (const Conversation &conversation : bench::await(database.getConversations())) {
            if (!wanted.isEmpty() && conversation.handle.id != wanted)
                continue;
            const qint64 count =
                database.countMessages(rangeOf(conversation)).value_or(MessageTally()).allMessages;
            if (count > best.messages)
                best = {conversation, rangeOf(conversation), count};
        }
        if (best.messages == 0) {
            std::fprintf(stderr, "no conversation with messages in the library\n");
            std::exit(2);
        }
        const auto db = LibraryConnection::open(database.dbPath());
        if (best.range.isGroup) {
            best.chatIds = {*best.range.chatRowId};
        } else {
            best.handleIds = ConversationRows::handlesOf(*db, best.range.key);
            best.chatIds = ConversationRows::chatsOf(*db, best.range.key);
        }
        return best;
    }();
    return found;
}

// The conversation's rows in its order, by the plan a person would write by hand: the
// row ids of its handles and chats as one list, the rows fetched by row id and sorted.
QByteArray floorSql(const Target &target)
{
    QByteArrayList handles, chats;
    for (qint64 id : target.handleIds)
        handles.append(QByteArray::number(id));
    for (qint64 id : target.chatIds)
        chats.append(QByteArray::number(id));
    QByteArray rows = "SELECT message_id FROM chat_message_join WHERE chat_id IN (" + chats.join(',') + ")";
    if (!handles.isEmpty())
        rows = "SELECT ROWID FROM message WHERE handle_id IN (" + handles.join(',') + ") UNION " + rows;
    return "SELECT m.text, m.attributedBody FROM message m WHERE m.ROWID IN (" + rows +
           ") ORDER BY m.date, m.ROWID";
}

bool isBlank(const char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// The least an export does: one statement, each body decoded, one line per message
// written. Answers the number of rows.
qint64 exportFloor()
{
    RawSqlite db(bench::largeLibrary());
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db.handle(), floorSql(target()).constData(), -1, &statement, nullptr);
    QFile out(outputPath("floor"));
    if (!out.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray buffer;
    qint64 rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        const int textSize = sqlite3_column_bytes(statement, 0);
        if (text && !isBlank(text, textSize)) {
            buffer.append(text, textSize);
        } else if (const void *body = sqlite3_column_blob(statement, 1)) {
            buffer += AttributedBodyParser::extractText(
                          QByteArrayView(static_cast<const char *>(body), sqlite3_column_bytes(statement, 1)))
                          .value_or(QString())
                          .toUtf8();
        }
        buffer += '\n';
        if (buffer.size() > (1 << 16)) {
            out.write(buffer);
            buffer.clear();
        }
    }
    out.write(buffer);
    sqlite3_finalize(statement);
    return rows;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

ExportRequest requestFor(const Target &target, QList<Message> messages)
{
    const Conversation &conversation = target.conversation;
    return {
        .handleId =
            conversation.handle.isGroup ? std::nullopt : std::optional<QString>(conversation.handle.id),
        .displayName = conversation.handle.displayName.value_or(conversation.handle.id),
        .messages = std::move(messages),
        .participants = conversation.participants,
    };
}

using Writer = std::function<QFuture<ExportResult>(const ExportRequest &, const SaveLocationChooser &)>;

void exportAgainstFloor(benchmark::State &state, double budgetMs, const char *extension, const Writer &write)
{
    const DatabaseService database(bench::largeLibrary());
    const SaveLocationChooser choose = ExportLocation::fixedChooser(outputPath(extension), {});
    qint64 floorRows = 0;
    qint64 exported = 0;
    std::vector<double> loadMs;
    againstFloor(
        state, budgetMs,
        [&] {
            QElapsedTimer loading;
            loading.start();
            ExportRequest request =
                requestFor(target(), bench::await(database.getAllMessages(target().range, true, nullptr)));
            loadMs.push_back(double(loading.nsecsElapsed()) / 1e6);
            exported = request.messages.size();
            const ExportResult result = bench::await(write(request, choose));
            if (result.status != ExportResult::Status::saved)
                state.SkipWithError(qPrintable(result.error));
        },
        [&floorRows] { floorRows = exportFloor(); });
    if (floorRows != exported)
        state.SkipWithError("the floor and the export read different rows");
    std::sort(loadMs.begin(), loadMs.end());
    state.counters["load_ms"] = loadMs.empty() ? 0 : loadMs[loadMs.size() / 2];
    state.counters["messages"] = double(exported);
    state.counters["MB_written"] = double(QFileInfo(outputPath(extension)).size()) / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_Txt(benchmark::State &state)
{
    exportAgainstFloor(state, kTextBudgetMs, "txt",
                       [](const ExportRequest &request, const SaveLocationChooser &choose) {
                           return TxtExportService::exportConversation(request, choose);
                       });
}

void BM_Csv(benchmark::State &state)
{
    exportAgainstFloor(state, kTextBudgetMs, "csv",
                       [](const ExportRequest &request, const SaveLocationChooser &choose) {
                           return CsvExportService::exportConversation(request, choose);
                       });
}

void BM_Html(benchmark::State &state)
{
    exportAgainstFloor(state, kHtmlBudgetMs, "html",
                       [](const ExportRequest &request, const SaveLocationChooser &choose) {
                           return HtmlExportService::exportConversation(request, {}, choose);
                       });
}

// The host's channels, as the application registers them: the PDF draws its emoji through
// them, and without them every emoji is asked for again and fails.
struct HostChannels {
    embedding::LocalMessenger messenger;
    ChannelRegistry registry{&messenger};
};

void BM_Pdf(benchmark::State &state)
{
    HostChannels host;
    const auto emoji = std::make_shared<EmojiImages>(&host.messenger);
    exportAgainstFloor(state, 0, "pdf", [&emoji](const ExportRequest &request, const SaveLocationChooser &choose) {
        return PdfExportService::exportConversation(request, {}, choose, emoji);
    });
    // Pages, read back from the document's own page count.
    QFile pdf(outputPath("pdf"));
    if (pdf.open(QIODevice::ReadOnly)) {
        static const QRegularExpression count(QStringLiteral("/Type\\s*/Pages\\b[^>]*?/Count\\s+(\\d+)"));
        pdf.seek(std::max<qint64>(0, pdf.size() - (1 << 22)));
        const QRegularExpressionMatch match = count.match(QString::fromLatin1(pdf.readAll()));
        if (match.hasMatch()) {
            const double pages = match.captured(1).toDouble();
            state.counters["pages"] = pages;
            state.counters["ms_per_page"] = state.counters["median_ms"] / pages;
        }
    }
}

// Each format in a process of its own, so that each peak is that format's alone.
int eachFormatAlone(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    qputenv("LVT_BENCH_CONVERSATION", target().conversation.handle.id.toUtf8());
    std::printf("%s: %lld messages\n", qPrintable(target().conversation.handle.id),
                static_cast<long long>(target().messages));
    std::fflush(stdout);
    int failures = 0;
    for (const char *format : {"Txt", "Csv", "Html", "Pdf"}) {
        if (QProcess::execute(QCoreApplication::applicationFilePath(),
                              arguments + QStringList{QStringLiteral("--benchmark_filter=^BM_") +
                                                      QLatin1String(format) + QLatin1Char('/')}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

BENCHMARK(BM_Txt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--benchmark_filter"))
            return bench::runBenchmarks(argc, argv);
    }
    QCoreApplication app(argc, argv);
    return eachFormatAlone(argc, argv);
}
