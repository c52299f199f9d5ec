// The Larkvault executable: owns the process, the main window, the QML engine and
// the four channels, and runs the application library loaded at run time.
#include "binary_messenger.h"
#include "channels/channel_registry.h"
#include "command_mode.h"
#include "engine_interface.h"
#include "host_application.h"
#include "main_window.h"
#include "shutdown.h"
#include "vision_probe.h"

#include <QLibrary>

#include <cstdio>

namespace {

QString appLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/liblarkvault_app.so");
}

bool quitAfterFirstFrameRequested()
{
    return QCoreApplication::arguments().contains(QStringLiteral("--quit-after-first-frame"))
        || !qEnvironmentVariableIsEmpty("LVT_QUIT_AFTER_FIRST_FRAME");
}

// LVT_SCREENSHOT=FILE: save the first frame that shows the root view, then quit.
QString screenshotRequested()
{
    return qEnvironmentVariable("LVT_SCREENSHOT");
}

} // namespace

int main(int argc, char **argv)
{
    // Unset, TZ makes the C library look at /etc/localtime again on every local time it
    // works out (once per message date of an export); named, it is read once.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    const auto probeFile = VisionProbe::requestedFile(argc, argv);
    const bool command = CommandMode::requested(argc, argv);
    if (probeFile || command)
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window for the probe or a command

    HostApplication app(argc, argv);
    if (probeFile)
        return VisionProbe::run(*probeFile);
    if (command)
        return CommandMode::run(argc, argv);
    embedding::LocalMessenger messenger;
    MainWindow window;
    ChannelRegistry channels(&messenger);

    QLibrary library(appLibraryPath());
    const auto entry = reinterpret_cast<LarkvaultAppMain>(library.resolve(LARKVAULT_APP_MAIN_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "Larkvault: could not load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }

    const QString screenshot = screenshotRequested();
    if (quitAfterFirstFrameRequested() || !screenshot.isEmpty()) {
        // Grabbing renders a frame of its own, which swaps again while an animation runs.
        QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&window, screenshot, taken = false]() mutable {
            if (!window.rootObject() || taken)
                return;
            taken = true;
            if (!screenshot.isEmpty() && !window.grabWindow().save(screenshot))
                std::fprintf(stderr, "Larkvault: could not save the screenshot\n");
            window.close(); // as a person quits: closing the window ends the event loop
        });
    }

    const LarkvaultEngine engine{window.engine(), &window, &messenger,
                                 &HostApplication::setUncaughtErrorHandler};
    window.show();
    if (entry(&engine) != 0)
        return 1;
    const int status = app.exec();
    // Closing the window ends the event loop too, so both ways of quitting come here.
    Shutdown::settle(messenger, channels);
    return status;
}
