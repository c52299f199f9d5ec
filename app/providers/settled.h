#pragma once

#include "services/diagnostics/caught_error.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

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

// QFuture::then(context, f) on the UI thread, but safe when the context is deleted
// first (Qt 6.4 asserts then): f is not called and the returned future is cancelled.
// f receives the finished future; what it throws fails the returned future.
template <typename T, typename F> auto continueOn(QFuture<T> future, QObject *context, F f)
{
    using R = std::invoke_result_t<F &, QFuture<T>>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    future.then([promise, guard = QPointer<QObject>(context), f = std::move(f)](QFuture<T> finished) mutable {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [promise, guard, f, finished]() mutable {
            if (!guard) {
                promise->future().cancel();
                promise->finish();
                return;
            }
            try {
                if constexpr (std::is_void_v<R>)
                    f(finished);
                else
                    promise->addResult(f(finished));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return result;
}

// Calls done with the settled future on the UI thread, unless the context is gone.
template <typename T, typename Done> auto whenSettled(QFuture<T> future, QObject *context, Done done)
{
    return continueOn(std::move(future), context, [done = std::move(done)](QFuture<T> finished) mutable {
        return done(settle(finished));
    });
}

// Calls f with the future's value (nothing for a void future) on the UI thread,
// unless the context is gone; a failure of the future passes on to the result.
template <typename T, typename F> auto thenOn(QFuture<T> future, QObject *context, F f)
{
    return continueOn(std::move(future), context, [f = std::move(f)](QFuture<T> finished) mutable {
        if constexpr (std::is_void_v<T>) {
            finished.waitForFinished();
            return f();
        } else {
            return f(finished.result());
        }
    });
}
