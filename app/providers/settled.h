#pragma once

#include "services/diagnostics_log.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// How a finished future ended: its value, or the error it failed with. Errors that
// QtConcurrent wrapped are unwrapped, so callers see what the work threw.
template <typename T> struct Settled {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return !error; }
};

template <> struct Settled<void> {
    std::exception_ptr error;

    bool ok() const { return !error; }
};

namespace CaughtError {
// The error inside QtConcurrent's QUnhandledException, or the error itself.
std::exception_ptr unwrapped(const std::exception_ptr &error);
// The error's own text; its type name when it has none.
QString text(const std::exception_ptr &error);
// Its readable type name and text, as the diagnostics log takes them.
LoggedError logged(const std::exception_ptr &error);
} // namespace CaughtError

template <typename T> Settled<T> settle(QFuture<T> finished)
{
    Settled<T> settled;
    try {
        finished.waitForFinished();
        if constexpr (!std::is_void_v<T>) {
            if (finished.resultCount() == 0)
                throw std::runtime_error("the work was cancelled");
            settled.value = finished.result();
        } else if (finished.isCanceled()) {
            throw std::runtime_error("the work was cancelled");
        }
    } catch (...) {
        settled.error = CaughtError::unwrapped(std::current_exception());
    }
    return settled;
}

// Calls done with the settled future on the context's thread; never when the context
// is gone. Returns the continuation's future.
template <typename T, typename Done> auto whenSettled(QFuture<T> future, QObject *context, Done done)
{
    return future.then(context, [done = std::move(done)](QFuture<T> finished) mutable {
        return done(settle(finished));
    });
}
