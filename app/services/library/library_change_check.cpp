#include "services/library/library_change_check.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QPromise>

#include <memory>

namespace {

// The future's fingerprint, or none (with a console line) when it failed.
std::optional<LibraryFingerprint> outcome(QFuture<LibraryFingerprint> future)
{
    try {
        if (future.resultCount() > 0)
            return future.result();
        future.waitForFinished(); // rethrows the worker's error
        qWarning().noquote() << "LibraryChangeCheck: could not look: cancelled";
    } catch (const std::exception &error) {
        qWarning().noquote() << "LibraryChangeCheck: could not look:" << error.what();
    } catch (...) {
        qWarning().noquote() << "LibraryChangeCheck: could not look: unknown error";
    }
    return std::nullopt;
}

} // namespace

LibraryChangeCheck::LibraryChangeCheck(FingerprintSource source, std::chrono::milliseconds interval,
                                       QObject *parent)
    : QObject(parent), source_(std::move(source)), timer_(new QTimer(this))
{
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, [this] { check(); });
}

QFuture<void> LibraryChangeCheck::start(std::function<void()> onChange)
{
    stop();
    onChange_ = std::move(onChange);
    const quint64 generation = generation_;
    return read([this, generation](std::optional<LibraryFingerprint> fingerprint) {
        if (generation != generation_)
            return; // a later start or a stop came first
        last_ = fingerprint;
        timer_->start();
    });
}

QFuture<void> LibraryChangeCheck::check()
{
    if (busy_)
        return QtFuture::makeReadyFuture();
    busy_ = true;
    return read([this](std::optional<LibraryFingerprint> fingerprint) { compareWith(fingerprint); });
}

void LibraryChangeCheck::stop()
{
    ++generation_;
    timer_->stop();
}

void LibraryChangeCheck::compareWith(std::optional<LibraryFingerprint> fingerprint)
{
    if (!fingerprint) {
        busy_ = false;
        return;
    }
    const std::optional<LibraryFingerprint> previous = std::exchange(last_, fingerprint);
    busy_ = false; // also when the on-change function throws
    if (previous && *previous != *fingerprint && onChange_)
        onChange_();
}

QFuture<void> LibraryChangeCheck::read(Done done)
{
    // A promise left unfinished (this object gone first) cancels its future.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<LibraryFingerprint> future;
    try {
        future = source_();
    } catch (...) {
        future = QtFuture::makeExceptionalFuture<LibraryFingerprint>(std::current_exception());
    }
    auto *watcher = new QFutureWatcher<LibraryFingerprint>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, promise, done = std::move(done)] {
        watcher->deleteLater();
        try {
            done(outcome(watcher->future()));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    watcher->setFuture(future);
    return promise->future();
}
