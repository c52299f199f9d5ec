#include "shutdown.h"

#include "binary_messenger.h"
#include "channels/channel_registry.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

namespace {

// A recognition in progress finishes its picture or page first.
constexpr std::chrono::seconds kPatience{10};
// Work that ends without posting anything is noticed at the next wake-up.
constexpr std::chrono::milliseconds kWakeUp{20};

// Runs the event loop until nothing is left in flight: no call unanswered, no
// worker busy, and nothing delivered by one more turn of the loop (a worker posts
// its continuation before it counts as done, so that turn runs the last ones).
bool runUntilQuiet(const embedding::LocalMessenger &messenger, QDeadlineTimer deadline)
{
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    QThreadPool *workers = QThreadPool::globalInstance();
    for (;;) {
        const bool idle = messenger.pendingCalls() == 0 && workers->activeThreadCount() == 0;
        const bool delivered = events->processEvents(QEventLoop::AllEvents);
        if (idle && !delivered)
            return true;
        if (deadline.hasExpired())
            return false;
        if (!delivered) {
            QTimer wakeUp;
            wakeUp.setSingleShot(true);
            wakeUp.start(kWakeUp);
            events->processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

} // namespace

void Shutdown::settle(embedding::LocalMessenger &messenger, ChannelRegistry &channels)
{
    channels.close();
    runUntilQuiet(messenger, QDeadlineTimer(kPatience));
    if (const int unanswered = messenger.pendingCalls())
        qWarning("Larkvault: %d calls were still unanswered when quitting", unanswered);
    // From here on every call is answered at once with nothing, and late answers are dropped.
    messenger.close();
    if (!runUntilQuiet(messenger, QDeadlineTimer(kPatience)))
        qWarning("Larkvault: background work was still running when quitting");
}
