#include "delay_timer.h"

QtDelayTimer::QtDelayTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_fire)
            std::exchange(m_fire, nullptr)();
    });
}

void QtDelayTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start(delay);
}

void QtDelayTimer::cancel()
{
    m_timer.stop();
    m_fire = nullptr;
}
