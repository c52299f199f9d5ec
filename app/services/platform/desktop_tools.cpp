#include "services/platform/desktop_tools.h"

#include "services/platform/shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>

#include <sys/utsname.h>

QFuture<bool> DesktopTools::open(const QString &target)
{
    return Shell::run(QStringLiteral("xdg-open"), {target}).then([](const ProcessResult &result) {
        return result.started() && result.exitCode == 0;
    });
}

QFuture<bool> DesktopTools::reveal(const QString &path)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    const QString folder = QFileInfo(path).absolutePath();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        open(folder).then([promise](bool ok) {
            promise->addResult(ok);
            promise->finish();
        });
        return future;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [promise, folder](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         if (!w->isError()) {
                             promise->addResult(true);
                             promise->finish();
                             return;
                         }
                         open(folder).then([promise](bool ok) {
                             promise->addResult(ok);
                             promise->finish();
                         });
                     });
    return future;
}

QString DesktopTools::machineArchitecture()
{
    utsname info{};
    if (uname(&info) != 0)
        return {};
    return QString::fromLocal8Bit(info.machine);
}
