// The Larkvault executable: owns the process, the main window, the QML engine and
// the four channels, and runs the application library loaded at run time.
#include "app_library.h"
#include "binary_messenger.h"
#include "channels/channel_registry.h"
#include "command_mode.h"
#include "display_check.h"
#include "engine_interface.h"
#include "host_application.h"
#include "main_window.h"
#include "shutdown.h"
#include "vision_probe.h"

#include <QIcon>
#include <QLibrary>
#include <QStandardPaths>

#include <cstdio>
#include <optional>

namespace {

// Icons are named; where the desktop's theme lacks one, Breeze has it. Without a
// desktop (offscreen) there is no theme and no search path, so Breeze is the theme and
// the system's icon folders are searched.
void useIconThemes()
{
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("breeze"));
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder))
            paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
}

// The launcher entry's name and icon, so that the desktop matches the window to it;
// a build that is not installed brings its own icon.
void presentAsInstalled()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(LARKVAULT_APP_ID));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral(LARKVAULT_APP_ID), QIcon(QStringLiteral(":/icons/" LARKVAULT_APP_ID ".svg"))));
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
    if (!probeFile && !command && !CommandMode::windowArgumentsAreValid(argc, argv))
        return 2;
    if (probeFile || command) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window for the probe or a command
    } else if (!DisplayCheck::windowCanStart(argc, argv)) {
        std::fprintf(stderr, "%s\n", DisplayCheck::kNoDisplay);
        return 1;
    }

    std::optional<DisplayCheck::PlatformFailureExit> platformFailureExit(std::in_place);
    HostApplication app(argc, argv);
    platformFailureExit.reset();
    if (probeFile)
        return VisionProbe::run(*probeFile);
    if (command)
        return CommandMode::run(argc, argv);
    useIconThemes();
    presentAsInstalled();
    embedding::LocalMessenger messenger;
    MainWindow window;
    ChannelRegistry channels(&messenger);

    QLibrary library(AppLibrary::path());
    const auto entry = reinterpret_cast<LarkvaultAppMain>(library.resolve(LARKVAULT_APP_MAIN_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "Larkvault: could not load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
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
