#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// A one-shot delay on the UI thread. Holders take it as a seam so that tests can
// fire it by hand instead of waiting.
class DelayTimer {
public:
    virtual ~DelayTimer() = default;
    // Replaces any pending delay.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

class QtDelayTimer : public DelayTimer {
public:
    QtDelayTimer();
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel() override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
