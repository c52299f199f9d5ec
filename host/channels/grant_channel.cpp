#include "grant_channel.h"

#include "app_folders.h"
#include "channel_arguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>


using embedding::EncodableValue;

GrantChannel::GrantChannel(std::optional<QString> grantsDir, FolderPicker picker)
    : grantsDir_(std::move(grantsDir)), picker_(std::move(picker))
{
}

std::optional<QString> GrantChannel::realHome()
{
    if (auto account = embedding::AppFolders::accountHome())
        return account;
    return embedding::AppFolders::home();
}

std::optional<QString> GrantChannel::bookmarkPath(const QString &name) const
{
    // The name becomes a file name: only plain names, never a path of the caller's.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!grantsDir_ || !plainName.match(name).hasMatch())
        return std::nullopt;
    QDir().mkpath(*grantsDir_);
    return *grantsDir_ + QLatin1Char('/') + name + QStringLiteral(".bookmark");
}

EncodableValue GrantChannel::resolve(const QString &name)
{
    if (auto it = active_.constFind(name); it != active_.constEnd())
        return *it;
    const auto path = bookmarkPath(name);
    if (!path)
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString folder = QString::fromUtf8(file.readAll());
    file.close();
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir()) {
        QFile::remove(*path); // stale: the folder is gone
        return {};
    }
    active_.insert(name, folder);
    return folder;
}

void GrantChannel::forget(const QString &name)
{
    active_.remove(name);
    if (const auto path = bookmarkPath(name))
        QFile::remove(*path);
}

void GrantChannel::request(const QString &name, const FolderRequest &request,
                           const embedding::MethodResultReply &reply)
{
    if (!bookmarkPath(name)) {
        reply.success(); // the grant could not be kept: no reason to ask the user
        return;
    }
    // The dialog must not open inside the channel call: it opens on a later turn
    // of the event loop and the answer follows when the user closes it.
    const QPointer<QObject> alive(&context_);
    QMetaObject::invokeMethod(
        &context_,
        [this, alive, name, request, reply] {
            picker_(request, [this, alive, name, reply](std::optional<QString> chosen) {
                reply.success(alive && chosen ? saveGrant(name, *chosen) : EncodableValue());
            });
        },
        Qt::QueuedConnection);
}

EncodableValue GrantChannel::saveGrant(const QString &name, const QString &chosen)
{
    const auto path = bookmarkPath(name);
    if (!path)
        return {};
    const QString folder = QDir(chosen).absolutePath();
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(folder.toUtf8()) < 0 || !file.commit())
        return {};
    // A grant already in use stays as it is until it is forgotten.
    if (!active_.contains(name))
        active_.insert(name, folder);
    return folder;
}

void GrantChannel::handle(const embedding::MethodCall &call,
                          const embedding::MethodResultReply &reply)
{
    if (call.method == QLatin1String("realHome")) {
        const auto home = realHome();
        reply.success(home ? EncodableValue(*home) : EncodableValue());
        return;
    }
    const auto name = textArgument(call.arguments, "name");
    if (!name) {
        reply.notImplemented();
        return;
    }
    if (call.method == QLatin1String("resolve")) {
        reply.success(resolve(*name));
    } else if (call.method == QLatin1String("forget")) {
        forget(*name);
        reply.success();
    } else if (call.method == QLatin1String("request")) {
        request(*name,
                {textArgument(call.arguments, "prompt").value_or(QStringLiteral("Allow")),
                 textArgument(call.arguments, "message").value_or(QString()),
                 textArgument(call.arguments, "startAt").value_or(QString())},
                reply);
    } else {
        reply.notImplemented();
    }
}
