// The window's speed on the large library (LVT_BENCH_LIBRARY, a chat.db):
//  1. whole-process time from starting `larkvault` to its first frame (budget 1.5 s),
//     and to the frame that shows the newest conversation open, with the peak memory;
//  2. in this process, the time from setting a two-word query to the frame that shows
//     its results (budget: the field's 400 ms debounce + 0.8 s), with the peak memory;
//  3. in this process, the largest conversation: opened at a message in its middle to
//     the frame that shows it (budget 150 ms); the frame times while scrolling through
//     5,000 of its messages (budgets: mean 16 ms, worst 50 ms; software rendering);
//     the peak memory once 20,000 of its messages are loaded (budget 400 MB), and the
//     memory in use after another conversation replaces it.
// Medians of several runs. Run by hand: bin/ui_bench [start] [search] [conversation]
// (the parts to run; all without an argument).
#include "bench_support.h"

#include "providers/message_library.h"
#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/toolkit_look.h"
#include "shell/ui_keys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <numeric>
#include <utility>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;
void qml_register_types_Larkvault();

namespace {

constexpr int kRuns = 5;
constexpr double kFirstFrameBudgetSeconds = 1.5;
constexpr double kDebounceSeconds = 0.4;
constexpr double kResultsBudgetSeconds = 0.8;
constexpr double kOpenAtBudgetSeconds = 0.15;
constexpr double kMeanFrameBudgetSeconds = 0.016;
constexpr double kWorstFrameBudgetSeconds = 0.05;
constexpr int kScrolledMessages = 5000;
constexpr int kPagedMessages = 20000;
constexpr double kPagedPeakBudgetMegabytes = 400;

double percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * percent / 100];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 50);
}

struct ProcessRun {
    double secondsToFrame = 0;
    double peakMegabytes = 0;
};

// Starts the application with the keys dump on, notes when the dump appears (it is
// written right after the captured frame) and reaps it for its peak memory.
ProcessRun runApplication(const QString &library, const QString &show)
{
    const QString home = bench::scratchFolder() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ExeOwner);
    const QString dump = home + QStringLiteral("/keys.json");
    QFile::remove(dump);
    std::vector<QByteArray> environment = {
        "QT_QPA_PLATFORM=offscreen",       "HOME=" + home.toUtf8(),
        "XDG_DATA_HOME=" + home.toUtf8() + "/data", "XDG_STATE_HOME=" + home.toUtf8() + "/state",
        "XDG_RUNTIME_DIR=" + home.toUtf8() + "/run", "LVT_DEMO_DB=" + library.toUtf8(),
        "LVT_SHOW=" + show.toUtf8(),       "LVT_KEYS_DUMP=" + dump.toUtf8(),
        "LVT_QUIT_AFTER_FIRST_FRAME=1"};
    for (char **variable = environ; *variable; ++variable) {
        const QByteArray entry(*variable);
        if (!entry.startsWith("LVT_") && !entry.startsWith("HOME=") && !entry.startsWith("XDG_")
            && !entry.startsWith("QT_QPA_PLATFORM="))
            environment.push_back(entry);
    }
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray program = (QCoreApplication::applicationDirPath() + QStringLiteral("/larkvault")).toUtf8();
    char *argv[] = {program.data(), nullptr};

    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    if (posix_spawn(&child, program.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        throw std::runtime_error("could not start larkvault");
    ProcessRun run;
    int status = 0;
    rusage usage{};
    while (run.secondsToFrame == 0) {
        if (QFile::exists(dump)) {
            run.secondsToFrame = clock.nsecsElapsed() / 1e9;
            break;
        }
        if (wait4(child, &status, WNOHANG, &usage) == child)
            throw std::runtime_error("larkvault ended before its first frame");
        QThread::usleep(500);
    }
    wait4(child, &status, 0, &usage);
    run.peakMegabytes = usage.ru_maxrss / 1024.0;
    return run;
}

void reportProcess(const QString &library, const QString &show, const char *what, double budget)
{
    runApplication(library, show); // warms the page cache
    std::vector<double> seconds;
    double peak = 0;
    for (int i = 0; i < kRuns; ++i) {
        const ProcessRun run = runApplication(library, show);
        seconds.push_back(run.secondsToFrame);
        peak = std::max(peak, run.peakMegabytes);
    }
    const double m = median(seconds);
    std::printf("%-44s median %6.3f s  (budget %.1f s, ratio %.2f)  peak memory %.0f MB\n", what, m, budget,
                m / budget, peak);
}

// Waits, with the event loop running, until the condition holds.
bool waitFor(const std::function<bool()> &condition, std::chrono::seconds limit = std::chrono::seconds(120))
{
    QDeadlineTimer deadline(limit);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The application's running event loop deletes what was left for deletion (the
        // list's dropped delegates) as it goes; processEvents outside a loop never does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

// The window over the library, shown offscreen at 1280 x 800 with its conversations listed.
class BenchWindow {
public:
    explicit BenchWindow(const QString &library)
        : state(DatabaseService(library), true, true, seeded(contacts), FolderGrant(nullptr),
                std::make_shared<EmojiImages>(nullptr), [](const DatabaseService &database, bool) {
                    // The index is not read here: the views over the messages are what is timed.
                    return productionAttachmentIndexing(database, false, nullptr);
                })
    {
        qml_register_types_Larkvault();
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        state.serveTo(view.engine());
        view.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        view.setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));
        view.show();
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [this] { ++frames; });
        if (!waitFor([this] { return !state.conversations()->isLoading(); }))
            throw std::runtime_error("the conversations did not load");
    }

    // Asks for a frame and waits until it is shown.
    void nextFrame()
    {
        const int before = frames;
        view.update();
        waitFor([&] { return frames > before; }, std::chrono::seconds(10));
    }

    ContactLookupService contacts;
    AppState state;
    QQuickView view;
    int frames = 0;

private:
    static ContactLookupService *seeded(ContactLookupService &contacts)
    {
        contacts.seedForDemo();
        return &contacts;
    }
};

void reportSearch(const QString &library)
{
    BenchWindow window(library);
    AppState &state = window.state;
    QQuickView &view = window.view;
    QObject *field = view.rootObject()->findChild<QObject *>(QString(UiKeys::searchField));
    const double budget = (field ? kDebounceSeconds : 0) + kResultsBudgetSeconds;
    SearchProvider *search = state.search();
    // Two words of the generated messages each, so every query has results to show.
    const QStringList queries = {"train delayed", "call me", "good luck", "the weekend", "pick milk",
                                 "thanks dinner", "meeting moved"};
    int fewestMatches = -1;
    std::vector<double> seconds;
    for (const QString &query : queries) {
        QElapsedTimer clock;
        clock.start();
        if (field)
            field->setProperty("text", query);
        else
            search->search(query);
        if (!waitFor([&] { return search->query() == query && !search->isSearching(); }))
            throw std::runtime_error("the search did not finish");
        window.nextFrame();
        seconds.push_back(clock.nsecsElapsed() / 1e9);
        fewestMatches = fewestMatches < 0 ? search->matchCount() : std::min(fewestMatches, search->matchCount());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double m = median(seconds);
    std::printf("%-44s median %6.3f s  (budget %.1f s, ratio %.2f)  peak memory %.0f MB  (%d+ matches)\n",
                field ? "two-word query to results shown" : "two-word query to results shown (no field)", m,
                budget, m / budget, usage.ru_maxrss / 1024.0, fewestMatches);
}


// Resident memory now, from /proc/self/statm.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

ConversationRange rangeOf(const Conversation &conversation)
{
    return {.key = conversation.handle.id, .chatRowId = conversation.chatRowId,
            .isGroup = conversation.handle.isGroup};
}

// The listed conversation with the most messages, and how many it has.
std::pair<Conversation, qint64> largestConversation(const DatabaseLibrary &library, AppState &state)
{
    std::pair<Conversation, qint64> largest{{}, -1};
    for (const Conversation &conversation : state.conversations()->conversations()) {
        const std::optional<MessageTally> tally = library.countMessages(rangeOf(conversation));
        if (tally && tally->allMessages > largest.second)
            largest = {conversation, tally->allMessages};
    }
    if (largest.second < 0)
        throw std::runtime_error("no conversation could be counted");
    return largest;
}

void reportConversation(const QString &library)
{
    BenchWindow window(library);
    const double before = residentMegabytes();
    MessageListProvider *messages = window.state.messages();
    const DatabaseLibrary database{DatabaseService(library)};
    const std::pair<Conversation, qint64> largest = largestConversation(database, window.state);
    const Conversation &conversation = largest.first;
    const qint64 total = largest.second;
    const QList<Message> middle =
        bench::await(database.getMessages(rangeOf(conversation), {.limit = 2, .offset = int(total / 2)}, nullptr));
    if (middle.size() < 2)
        throw std::runtime_error("the middle of the largest conversation could not be read");
    const QVariant chatId = conversation.chatRowId ? QVariant(*conversation.chatRowId) : QVariant();
    QQuickItem *list = window.view.rootObject()->findChild<QQuickItem *>(QString(UiKeys::messageList));
    const auto shown = [&] {
        return !messages->isLoading() && messages->count() > 0 && list && list->property("placed").toBool();
    };
    const auto openAt = [&](qint64 rowId) {
        QElapsedTimer clock;
        clock.start();
        messages->openAt(conversation.handle.id, rowId, chatId, conversation.handle.isGroup,
                         conversation.participants);
        if (!waitFor(shown))
            throw std::runtime_error("the conversation did not open");
        window.nextFrame();
        return clock.nsecsElapsed() / 1e9;
    };

    openAt(middle.at(1).rowid); // compiles the delegates once
    std::vector<double> seconds;
    for (int i = 0; i < kRuns; ++i)
        seconds.push_back(openAt(middle.at(i % 2).rowid));
    const double open = median(seconds);
    std::printf("%-44s median %6.3f s  (budget %.2f s, ratio %.2f)  %lld messages\n",
                "largest conversation opened at its middle", open, kOpenAtBudgetSeconds,
                open / kOpenAtBudgetSeconds, static_cast<long long>(total));

    // A fast flick: the list moves a third of the window per frame, paging as it goes.
    const auto rowAt = [&](double y) {
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
                                  Q_ARG(qreal, y));
        return row;
    };
    const int firstRow = rowAt(list->property("contentY").toDouble());
    std::vector<double> frames;
    QElapsedTimer clock;
    while (frames.size() < 100000) {
        const double contentY = list->property("contentY").toDouble();
        const int row = rowAt(contentY + list->height() - 1);
        if (row >= 0 && row - firstRow >= kScrolledMessages)
            break;
        clock.start();
        list->setProperty("contentY", contentY + list->height() / 3);
        window.nextFrame();
        frames.push_back(clock.nsecsElapsed() / 1e9);
    }
    const double mean = std::accumulate(frames.cbegin(), frames.cend(), 0.0) / double(frames.size());
    const double worst = *std::max_element(frames.cbegin(), frames.cend());
    const auto over = std::count_if(frames.cbegin(), frames.cend(),
                                    [](double frame) { return frame > kWorstFrameBudgetSeconds; });
    std::printf("%-44s mean %6.1f ms (budget %.0f)  worst %6.1f ms (budget %.0f)  %zu frames, %td over %.0f ms, "
                "95th percentile %.1f ms\n",
                "scrolling through 5,000 messages", mean * 1e3, kMeanFrameBudgetSeconds * 1e3, worst * 1e3,
                kWorstFrameBudgetSeconds * 1e3, frames.size(), over, kWorstFrameBudgetSeconds * 1e3,
                percentile(frames, 95) * 1e3);

    while (messages->count() < kPagedMessages && messages->hasMore()) {
        bench::await(messages->loadMore());
        window.nextFrame();
    }
    const double loaded = residentMegabytes();
    std::printf("%-44s peak %6.0f MB  (budget %.0f MB, ratio %.2f)  in use %.0f MB, %d messages loaded\n",
                "memory with the conversation paged through", peakMegabytes(), kPagedPeakBudgetMegabytes,
                peakMegabytes() / kPagedPeakBudgetMegabytes, loaded, messages->count());

    // Another conversation replaces the window.
    const Conversation other = window.state.conversations()->conversations().constLast();
    bench::await(messages->loadMessages(other.handle.id,
                                        other.chatRowId ? QVariant(*other.chatRowId) : QVariant(),
                                        other.handle.isGroup, other.participants));
    waitFor(shown);
    window.nextFrame();
    window.view.engine()->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double closed = residentMegabytes();
    // The application hands the freed heap back a moment after a long window is replaced.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone(50);
    }
    std::printf("%-44s in use %6.0f MB at once, %.0f MB once the application has returned its free heap  "
                "(was %.0f MB; %.0f MB before it was opened)\n",
                "memory after it is closed", closed, residentMegabytes(), loaded, before);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The window in this process looks as the application's does.
    ToolkitLook::apply();
    try {
        const QString library = bench::largeLibrary();
        std::printf("library: %s\n", qPrintable(library));
        const QStringList parts = app.arguments().mid(1);
        const auto runs = [&parts](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
        if (runs("start")) {
            reportProcess(library, QString(), "process start to first frame", kFirstFrameBudgetSeconds);
            reportProcess(library, QStringLiteral("conversation"), "process start to newest conversation shown",
                          kFirstFrameBudgetSeconds);
        }
        if (runs("search"))
            reportSearch(library);
        if (runs("conversation"))
            reportConversation(library);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ui_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
