// Test main: an offscreen GUI application so that tests may use the event loop,
// fonts and pictures without a display.
#include <QGuiApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Let the pool's threads end now: a worker that outlives OpenSSL's exit handler
    // would leave its per-thread hashing state behind, which leak checks report.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
