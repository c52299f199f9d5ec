#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QUnhandledException>

#include <type_traits>

// Waits for a future on a local event loop of the calling (main) thread, so channel
// replies and continuations keep running meanwhile; for command-line runs. A failure
// stored in the future is thrown here as it was raised: Qt's wrapper around an
// exception from a worker would hide what failed ("std::exception").
template <typename T> T awaited(QFuture<T> future)
{
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
    }
    try {
        if constexpr (std::is_void_v<T>)
            future.waitForFinished();
        else
            return future.result();
    } catch (const QUnhandledException &wrapper) {
        if (wrapper.exception())
            std::rethrow_exception(wrapper.exception());
        throw;
    }
}
