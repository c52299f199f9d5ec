#include "host_application.h"

#include <QDebug>

#include <exception>
#include <typeinfo>

namespace {
LarkvaultUncaughtErrorHandler uncaughtHandler = nullptr;

void report(const char *type, const char *message)
{
    if (uncaughtHandler)
        uncaughtHandler(type, message);
    else
        qWarning("Uncaught %s: %s", type, message);
}
} // namespace

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Larkvault"));
    setOrganizationName(QStringLiteral("Larkvault"));
}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        report(typeid(e).name(), e.what());
    } catch (...) {
        report("unknown", "an exception of unknown type");
    }
    return false;
}

void HostApplication::setUncaughtErrorHandler(LarkvaultUncaughtErrorHandler handler)
{
    uncaughtHandler = handler;
}
