// The window's speed on the large library (LVT_BENCH_LIBRARY, a chat.db):
//  1. whole-process time from starting `larkvault` to its first frame (budget 1.5 s),
//     and to the frame that shows the newest conversation open, with the peak memory;
//  2. in this process, the time from setting a two-word query to the frame that shows
//     its results (budget: the field's 400 ms debounce + 0.8 s), with the peak memory.
// Medians of several runs. Run by hand: bin/ui_bench.
#include "bench_support.h"

#include "services/library/contact_lookup_service.h"
#include "services/platform/emoji_images.h"
#include "shell/app_state.h"
#include "shell/ui_keys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;
void qml_register_types_Larkvault();

namespace {

constexpr int kRuns = 5;
constexpr double kFirstFrameBudgetSeconds = 1.5;
constexpr double kDebounceSeconds = 0.4;
constexpr double kResultsBudgetSeconds = 0.8;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

void reportSearch(const QString &library)
{
    qml_register_types_Larkvault();
    ContactLookupService contacts;
    contacts.seedForDemo();
    // The index is not read here: the query's message results are what is timed.
    AppState state(DatabaseService(library), true, true, &contacts, FolderGrant(nullptr),
                   std::make_shared<EmojiImages>(nullptr), [](const DatabaseService &database, bool) {
                       return productionAttachmentIndexing(database, false, nullptr);
                   });
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    state.serveTo(view.engine());
    view.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/Larkvault/Main.qml")));
    view.show();
    if (!waitFor([&] { return !state.conversations()->isLoading(); }))
        throw std::runtime_error("the conversations did not load");

    QObject *field = view.rootObject()->findChild<QObject *>(QString(UiKeys::searchField));
    const double budget = (field ? kDebounceSeconds : 0) + kResultsBudgetSeconds;
    SearchProvider *search = state.search();
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&frames] { ++frames; });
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
        const int before = frames;
        view.update();
        waitFor([&] { return frames > before; }, std::chrono::seconds(10));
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const QString library = bench::largeLibrary();
        std::printf("library: %s\n", qPrintable(library));
        reportProcess(library, QString(), "process start to first frame", kFirstFrameBudgetSeconds);
        reportProcess(library, QStringLiteral("conversation"), "process start to newest conversation shown",
                      kFirstFrameBudgetSeconds);
        reportSearch(library);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ui_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
