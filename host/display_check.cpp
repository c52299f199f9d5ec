#include "display_check.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool hasValue(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

// Wayland clients connect to WAYLAND_DISPLAY, else to "wayland-0" in the runtime folder.
bool waylandReachable()
{
    if (hasValue("WAYLAND_DISPLAY"))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime + "/wayland-0"));
}

bool platformCanStart(QByteArray name)
{
    name = name.split(':').first().trimmed(); // "xcb:option" names xcb
    if (name == "xcb")
        return hasValue("DISPLAY");
    if (name.startsWith("wayland"))
        return waylandReachable();
    return !name.isEmpty();
}

QByteArray requestedPlatforms(int argc, const char *const *argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            return argv[i + 1];
    }
    return qgetenv("QT_QPA_PLATFORM");
}

// Qt hands back its default handler when none was installed, so this is never null while
// the guard stands.
QtMessageHandler previousHandler = nullptr;

void exitOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", DisplayCheck::kNoDisplay);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

namespace DisplayCheck {

bool windowCanStart(int argc, const char *const *argv)
{
    const QByteArray requested = requestedPlatforms(argc, argv);
    if (requested.trimmed().isEmpty())
        return hasValue("DISPLAY") || waylandReachable();
    for (const QByteArray &name : requested.split(';')) {
        if (platformCanStart(name))
            return true;
    }
    return false;
}

PlatformFailureExit::PlatformFailureExit()
{
    previousHandler = qInstallMessageHandler(exitOnFatal);
}

PlatformFailureExit::~PlatformFailureExit()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace DisplayCheck
