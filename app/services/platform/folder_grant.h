#pragma once

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace embedding {
class BinaryMessenger;
}

using OptionalText = std::optional<QString>;

// The Messages and address-book folders: granted by the user through the host, or
// under the user's real home folder. Never fails outward: a missing host or a
// failed call counts as no answer. Copies share the cached home folder; made once
// at start-up and handed to what needs it. UI thread only.
class FolderGrant {
public:
    // Without a messenger every call is answered as by a host that cannot answer.
    explicit FolderGrant(embedding::BinaryMessenger *messenger);

    // Asked of the host once (falling back to HOME), then cached.
    QFuture<OptionalText> realHome() const;
    QFuture<OptionalText> resolve(const QString &name) const;
    QFuture<OptionalText> homePathFor(const QString &name) const;
    QFuture<OptionalText> pathFor(const QString &name) const;
    // Lets the user choose the folder granted under name; the chosen folder, or none
    // when the user cancelled or the host could not keep the grant.
    QFuture<OptionalText> request(const QString &name) const;

private:
    struct HomeCache;

    QFuture<OptionalText> ask(const QString &method, const QString &name) const;

    embedding::BinaryMessenger *messenger_;
    std::shared_ptr<HomeCache> home_;
};
