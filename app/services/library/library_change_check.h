#pragma once

#include "models/library_fingerprint.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// Polls the library's fingerprint while the attachment index is active and calls the
// on-change function when it differs from the previous successful read. The first read
// after start is only the baseline; a failed read neither reports nor replaces it. Lives
// on the UI thread; checks never overlap.
class LibraryChangeCheck : public QObject {
    Q_OBJECT
public:
    using FingerprintSource = std::function<QFuture<LibraryFingerprint>()>;

    explicit LibraryChangeCheck(FingerprintSource source,
                                std::chrono::milliseconds interval = std::chrono::seconds(60),
                                QObject *parent = nullptr);

    // Restarts polling: reads the baseline, then checks at every interval. The future
    // finishes once the baseline is read.
    QFuture<void> start(std::function<void()> onChange);
    // One poll; returns at once while another is in progress.
    QFuture<void> check();
    // Stops polling; the baseline and the on-change function stay.
    void stop();

    bool isPolling() const { return timer_->isActive(); }
    std::optional<LibraryFingerprint> lastFingerprint() const { return last_; }

private:
    using Done = std::function<void(std::optional<LibraryFingerprint>)>;
    // Reads a fingerprint and hands it (none when the read failed) to done on this
    // object's thread; done is never called once this object is gone.
    QFuture<void> read(Done done);
    void compareWith(std::optional<LibraryFingerprint> fingerprint);

    FingerprintSource source_;
    QTimer *timer_; // the one polling timer, a child
    std::function<void()> onChange_;
    std::optional<LibraryFingerprint> last_;
    bool busy_ = false;
    quint64 generation_ = 0; // a start or stop makes an earlier start's baseline read stale
};
