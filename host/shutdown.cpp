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

// Nothing left in flight: no call unanswered, no worker busy and no event
// delivered by one more turn of the loop. A worker posts its continuation before
// it counts as done, so that turn runs the last ones.
bool quiet(const embedding::LocalMessenger &messenger, QAbstractEventDispatcher *events)
{
    return messenger.pendingCalls() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0
        && !events->processEvents(QEventLoop::AllEvents);
}

bool runUntilQuiet(const embedding::LocalMessenger &messenger, QDeadlineTimer deadline)
{
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    while (!quiet(messenger, events)) {
        if (deadline.hasExpired())
            return false;
        QTimer wakeUp;
        wakeUp.setSingleShot(true);
        wakeUp.start(kWakeUp);
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

void Shutdown::settle(embedding::LocalMessenger &messenger, ChannelRegistry &channels)
{
    channels.close();
    if (!runUntilQuiet(messenger, QDeadlineTimer(kPatience)))
        qWarning("Larkvault: %d calls were still unanswered when quitting", messenger.pendingCalls());
    // From here on every call is answered at once with nothing, and late answers are dropped.
    messenger.close();
    if (!runUntilQuiet(messenger, QDeadlineTimer(kPatience)))
        qWarning("Larkvault: background work was still running when quitting");
}
