#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>

#include <stdexcept>

namespace bench {

// The large library the benchmarks run on: LVT_BENCH_LIBRARY (a chat.db path) when
// set, else one generated once into a temporary folder (300,000 messages, 50,000
// attachments), which takes a few minutes.
QString largeLibrary();

// A folder of this run for the benchmarks' own files, removed at exit.
QString scratchFolder();

// Runs the event loop until the future is done and returns its result.
template <typename T> T await(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
