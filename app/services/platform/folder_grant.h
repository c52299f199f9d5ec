#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace embedding {
class BinaryMessenger;
}

using OptionalText = std::optional<QString>;

// The Messages and address-book folders: granted by the user through the host, or
// under the user's real home folder. Never fails outward: a missing host or a
// failed call counts as no answer. UI thread only.
class FolderGrant {
public:
    static void setMessenger(embedding::BinaryMessenger *messenger);

    // Asked of the host once per process (falling back to HOME), then cached.
    static QFuture<OptionalText> realHome();
    static QFuture<OptionalText> resolve(const QString &name);
    static QFuture<OptionalText> homePathFor(const QString &name);
    static QFuture<OptionalText> pathFor(const QString &name);

    // Forgets the cached home and the messenger; for tests.
    static void reset();
};
