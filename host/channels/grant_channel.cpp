#include "grant_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

using embedding::EncodableValue;

GrantChannel::GrantChannel(QString grantsDir) : grantsDir_(std::move(grantsDir)) {}

QString GrantChannel::realHome()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return QDir::homePath();
}

std::optional<QString> GrantChannel::bookmarkPath(const QString &name) const
{
    // The name becomes a file name: only plain names, never a path of the caller's.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plainName.match(name).hasMatch())
        return std::nullopt;
    QDir().mkpath(grantsDir_);
    return grantsDir_ + QLatin1Char('/') + name + QStringLiteral(".bookmark");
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
    const QString folder = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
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

void GrantChannel::handle(const embedding::MethodCall &call,
                          const embedding::MethodResultReply &reply)
{
    if (call.method == QLatin1String("realHome")) {
        reply.success(realHome());
        return;
    }
    const auto *nameValue = call.arguments.find("name");
    const auto name = nameValue ? nameValue->toText() : std::nullopt;
    if (!name) {
        reply.notImplemented();
        return;
    }
    if (call.method == QLatin1String("resolve"))
        reply.success(resolve(*name));
    else if (call.method == QLatin1String("forget")) {
        forget(*name);
        reply.success();
    } else
        reply.notImplemented();
}
