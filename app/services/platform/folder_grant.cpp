#include "services/platform/folder_grant.h"

#include "method_channel.h"

#include <QList>
#include <QPromise>

#include <memory>

using embedding::MethodChannel;

namespace {

const QString kChannel = QStringLiteral("com.larkvault.app/grant");

embedding::BinaryMessenger *grantMessenger = nullptr;

// The home folder, once known, and the callers waiting for the first answer.
// A QFuture takes a single continuation, so waiters get promises of their own.
struct HomeCache {
    bool known = false;
    OptionalText home;
    bool asking = false;
    QList<std::shared_ptr<QPromise<OptionalText>>> waiters;
};
HomeCache homeCache;

OptionalText textOf(const embedding::MethodResult &result)
{
    if (const auto *value = result.successValue())
        return value->toText();
    return std::nullopt;
}

OptionalText homeVariable()
{
    if (!qEnvironmentVariableIsSet("HOME"))
        return std::nullopt;
    return qEnvironmentVariable("HOME");
}

OptionalText folderUnderHome(const QString &name)
{
    if (name == QLatin1String("messages"))
        return QStringLiteral("/Library/Messages");
    if (name == QLatin1String("address-book"))
        return QStringLiteral("/Library/Application Support/AddressBook");
    return std::nullopt;
}

} // namespace

void FolderGrant::setMessenger(embedding::BinaryMessenger *messenger)
{
    grantMessenger = messenger;
}

QFuture<OptionalText> FolderGrant::realHome()
{
    if (homeCache.known)
        return QtFuture::makeReadyFuture(homeCache.home);
    auto waiter = std::make_shared<QPromise<OptionalText>>();
    waiter->start();
    homeCache.waiters.append(waiter);
    if (!homeCache.asking) {
        homeCache.asking = true;
        MethodChannel(grantMessenger, kChannel)
            .invokeMethod(QStringLiteral("realHome"))
            .then([](const embedding::MethodResult &result) {
                const OptionalText answer = textOf(result);
                homeCache.home = answer ? answer : homeVariable();
                homeCache.known = true;
                homeCache.asking = false;
                for (const auto &w : std::exchange(homeCache.waiters, {})) {
                    w->addResult(homeCache.home);
                    w->finish();
                }
            });
    }
    return waiter->future();
}

QFuture<OptionalText> FolderGrant::resolve(const QString &name)
{
    return MethodChannel(grantMessenger, kChannel)
        .invokeMethod(QStringLiteral("resolve"), embedding::EncodableMap{{"name", name}})
        .then(textOf);
}

QFuture<OptionalText> FolderGrant::homePathFor(const QString &name)
{
    const OptionalText folder = folderUnderHome(name);
    if (!folder)
        return QtFuture::makeReadyFuture(OptionalText());
    return realHome().then([folder](const OptionalText &home) -> OptionalText {
        if (!home)
            return std::nullopt;
        return *home + *folder;
    });
}

QFuture<OptionalText> FolderGrant::pathFor(const QString &name)
{
    return resolve(name)
        .then([name](const OptionalText &granted) {
            return granted ? QtFuture::makeReadyFuture(granted) : homePathFor(name);
        })
        .unwrap();
}

void FolderGrant::reset()
{
    grantMessenger = nullptr;
    homeCache = HomeCache();
}
