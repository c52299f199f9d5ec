#include "binary_messenger.h"

#include "method_channel.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace embedding;
using Kind = MethodResult::Kind;

namespace {

const QString kChannel = QStringLiteral("test/channel");

// Counts the deliveries queued for an object and run by the event loop.
class Deliveries : public QObject {
public:
    explicit Deliveries(QObject *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

QFuture<MethodResult> ask(LocalMessenger &messenger)
{
    return MethodChannel(&messenger, kChannel).invokeMethod(QStringLiteral("ask"));
}

} // namespace

// The queued delivery of an answer carries no caller: dropping it unrun (as the
// process does with the events left when it quits) completes nothing from inside
// the event's destruction. The call stays waiting until the messenger closes.
TEST(LocalMessengerTest, AnAnswerDroppedUnrunLeavesTheCallToClose)
{
    LocalMessenger messenger;
    MethodChannel(&messenger, kChannel).setMethodCallHandler([](const MethodCall &, MethodResultReply reply) {
        reply.success(1);
    });
    const auto future = ask(messenger);
    QCoreApplication::sendPostedEvents(&messenger); // the handler runs and queues its answer
    QCoreApplication::removePostedEvents(&messenger);
    EXPECT_FALSE(future.isFinished());
    EXPECT_EQ(messenger.pendingCalls(), 1);

    messenger.close();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().kind, Kind::MissingPlugin);
    EXPECT_EQ(messenger.pendingCalls(), 0);
}

// Closing answers every call in flight at once, whatever its handler does later:
// answering from a worker, answering on this thread, or dropping the reply. None
// of those queues anything afterwards; a call not yet handed to its handler never
// reaches it, and a call sent after closing is answered at once.
TEST(LocalMessengerTest, ClosingAnswersTheCallsInFlightAndDropsLateAnswers)
{
    struct Case {
        const char *what;
        std::function<void(const MethodResultReply &)> late;
    };
    const std::vector<Case> cases = {
        {"answers from a worker",
         [](const MethodResultReply &reply) { std::thread([reply] { reply.success("late"); }).join(); }},
        {"answers on this thread", [](const MethodResultReply &reply) { reply.error("late"); }},
        {"drops the reply", [](const MethodResultReply &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LocalMessenger messenger;
        int handled = 0;
        std::optional<MethodResultReply> kept;
        MethodChannel(&messenger, kChannel)
            .setMethodCallHandler([&](const MethodCall &, MethodResultReply reply) {
                ++handled;
                kept = reply;
            });
        const auto inFlight = ask(messenger);
        QCoreApplication::sendPostedEvents(&messenger); // the handler keeps the reply
        const auto notHandedOver = ask(messenger);
        EXPECT_EQ(messenger.pendingCalls(), 2);

        messenger.close();
        for (const auto &future : {inFlight, notHandedOver}) {
            ASSERT_TRUE(future.isFinished());
            EXPECT_EQ(future.result().kind, Kind::MissingPlugin);
        }
        QCoreApplication::sendPostedEvents(&messenger);
        EXPECT_EQ(handled, 1);

        Deliveries deliveries(&messenger);
        c.late(*kept);
        kept.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(deliveries.count, 0);

        const auto afterwards = ask(messenger);
        ASSERT_TRUE(afterwards.isFinished());
        EXPECT_EQ(afterwards.result().kind, Kind::MissingPlugin);
        EXPECT_EQ(messenger.pendingCalls(), 0);
    }
}
