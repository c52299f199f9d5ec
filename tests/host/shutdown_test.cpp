#include "shutdown.h"

#include "channel_registry.h"
#include "method_channel.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using embedding::MethodChannel;
using embedding::MethodResult;

namespace {

// Work finished on a worker continues on the main thread, and may start more
// work there: settling runs the whole chain, and answers the calls in flight,
// before anything is allowed to go.
TEST(ShutdownTest, SettlingRunsEveryContinuationAndAnswersTheCallsInFlight)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    embedding::LocalMessenger messenger;
    ChannelRegistry channels(&messenger, [](const FolderRequest &, FolderAnswer answer) { answer(std::nullopt); });

    QObject context;
    QStringList steps;
    const auto pause = [] { QThread::msleep(50); };
    QtConcurrent::run(pause).then(&context, [&] {
        steps.append(QStringLiteral("first"));
        QtConcurrent::run(pause).then(&context, [&] { steps.append(QStringLiteral("second")); });
    });
    const auto call = MethodChannel(&messenger, QString::fromLatin1(ChannelRegistry::kContacts))
                          .invokeMethod(QStringLiteral("fetch"));

    Shutdown::settle(messenger, channels);
    qputenv("XDG_DATA_HOME", savedDataHome);
    EXPECT_EQ(steps, (QStringList{"first", "second"}));
    ASSERT_TRUE(call.isFinished());
    EXPECT_EQ(call.result().kind, MethodResult::Kind::Success);
}

} // namespace
