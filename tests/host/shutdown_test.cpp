#include "shutdown.h"

#include "channel_fixture.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

using embedding::MethodResult;

namespace {

using ShutdownTest = ChannelFixture;

// Work finished on a worker continues on the main thread, and may start more
// work there: settling runs the whole chain, and answers the calls in flight,
// before anything is allowed to go.
TEST_F(ShutdownTest, SettlingRunsEveryContinuationAndAnswersTheCallsInFlight)
{
    QObject context;
    QStringList steps;
    const auto pause = [] { QThread::msleep(50); };
    QtConcurrent::run(pause).then(&context, [&] {
        steps.append(QStringLiteral("first"));
        QtConcurrent::run(pause).then(&context, [&] { steps.append(QStringLiteral("second")); });
    });
    const auto fetch = send(ChannelRegistry::kContacts, QStringLiteral("fetch"));

    Shutdown::settle(messenger(), registry());
    EXPECT_EQ(steps, (QStringList{"first", "second"}));
    ASSERT_TRUE(fetch.isFinished());
    EXPECT_EQ(fetch.result().kind, MethodResult::Kind::Success);
}

} // namespace
