#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

// Runs the event loop until the future has finished (or the deadline passes) and
// returns whether it finished.
template <typename T> bool waitFor(const QFuture<T> &future, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.isFinished();
}
