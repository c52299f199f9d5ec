#include "shell/error_hooks.h"
#include "services/diagnostics/diagnostics_log.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ErrorHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsLog::reset();
        DiagnosticsLog::setLogDirectory(std::nullopt);
    }
    void TearDown() override { DiagnosticsLog::reset(); }

    static bool logged(const QString &fragment)
    {
        const QStringList lines = DiagnosticsLog::entries();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(fragment); });
    }
};

TEST_F(ErrorHooksTest, AnExceptionInAViewIsLoggedAndTheViewStillBuilds)
{
    QQmlEngine engine;
    LarkvaultUncaughtErrorHandler installed = nullptr;
    static LarkvaultUncaughtErrorHandler *slot = nullptr;
    slot = &installed;
    ErrorHooks::install(&engine, [](LarkvaultUncaughtErrorHandler h) { *slot = h; });
    EXPECT_EQ(installed, &ErrorHooks::logUncaughtError);

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { Component.onCompleted: { throw new Error('boom') } }",
                      QUrl(QStringLiteral("file:///view.qml")));
    std::unique_ptr<QObject> view(component.create());

    EXPECT_NE(view, nullptr);
    EXPECT_TRUE(logged(QStringLiteral("  ui.error error=QQmlError")));
}

TEST_F(ErrorHooksTest, AnUncaughtExceptionIsLoggedOnTheUiThreadWithItsReadableType)
{
    ErrorHooks::logUncaughtError("St13runtime_error", "went wrong in /home/someone/file");
    QCoreApplication::processEvents();

    const QStringList lines = DiagnosticsLog::entries();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  uncaught.error error=std::runtime_error")));
    EXPECT_EQ(lines[1], QStringLiteral("    went wrong in ~/file"));
}

} // namespace
