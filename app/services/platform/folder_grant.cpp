#include "services/platform/folder_grant.h"

#include "method_channel.h"

#include <QList>
#include <QPromise>

using embedding::MethodChannel;

namespace {

const QString kChannel = QStringLiteral("com.larkvault.app/grant");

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

// The home folder, once known, and the callers waiting for the first answer.
// A QFuture takes a single continuation, so waiters get promises of their own.
struct FolderGrant::HomeCache {
    bool known = false;
    OptionalText home;
    bool asking = false;
    QList<std::shared_ptr<QPromise<OptionalText>>> waiters;
};

FolderGrant::FolderGrant(embedding::BinaryMessenger *messenger)
    : messenger_(messenger), home_(std::make_shared<HomeCache>())
{
}

QFuture<OptionalText> FolderGrant::realHome() const
{
    if (home_->known)
        return QtFuture::makeReadyFuture(home_->home);
    auto waiter = std::make_shared<QPromise<OptionalText>>();
    waiter->start();
    home_->waiters.append(waiter);
    if (!home_->asking) {
        home_->asking = true;
        MethodChannel(messenger_, kChannel)
            .invokeMethod(QStringLiteral("realHome"))
            .then([cache = home_](const embedding::MethodResult &result) {
                const OptionalText answer = textOf(result);
                cache->home = answer ? answer : homeVariable();
                cache->known = true;
                cache->asking = false;
                for (const auto &w : std::exchange(cache->waiters, {})) {
                    w->addResult(cache->home);
                    w->finish();
                }
            });
    }
    return waiter->future();
}

QFuture<OptionalText> FolderGrant::ask(const QString &method, const QString &name) const
{
    return MethodChannel(messenger_, kChannel)
        .invokeMethod(method, embedding::EncodableMap{{"name", name}})
        .then(textOf);
}

QFuture<OptionalText> FolderGrant::resolve(const QString &name) const
{
    return ask(QStringLiteral("resolve"), name);
}

QFuture<OptionalText> FolderGrant::request(const QString &name) const
{
    return ask(QStringLiteral("request"), name);
}

QFuture<OptionalText> FolderGrant::homePathFor(const QString &name) const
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

QFuture<OptionalText> FolderGrant::pathFor(const QString &name) const
{
    return resolve(name)
        .then([grant = *this, name](const OptionalText &granted) {
            return granted ? QtFuture::makeReadyFuture(granted) : grant.homePathFor(name);
        })
        .unwrap();
}
