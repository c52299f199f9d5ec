#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include <stdexcept>

namespace bench {

// The large library the benchmarks run on: LVT_BENCH_LIBRARY (a chat.db path) when
// set, else one generated once into a temporary folder (300,000 messages, 50,000
// attachments), which takes a few minutes.
QString largeLibrary();

// A folder of this run for the benchmarks' own files, removed at exit.
QString scratchFolder();

// Runs the event loop until the future is done and returns its result. The loop sleeps
// while it waits, so the work it waits for has every core.
template <typename T> T await(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace bench

namespace bench {
// The benchmarks' main: an offscreen application around Google Benchmark.
int runBenchmarks(int argc, char **argv);
} // namespace bench
