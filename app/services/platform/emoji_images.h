#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace embedding {
class BinaryMessenger;
}

// Emoji cluster → PNG bytes drawn by the host.
using EmojiImageMap = QHash<QString, QByteArray>;

// Pictures of emoji for PDF documents, drawn by the host over the emoji channel and
// kept for the life of the process, failures included, so each cluster is asked
// for at most once. UI thread only (the messenger's thread).
class EmojiImages {
public:
    static void setMessenger(embedding::BinaryMessenger *messenger);

    // Every distinct emoji of the texts that the host could draw. The texts are cut
    // on a worker; the host is asked one cluster at a time.
    static QFuture<EmojiImageMap> prepare(const QStringList &texts);

    // One cluster's picture, from the cache or the host; none when it was not drawn.
    static QFuture<std::optional<QByteArray>> render(const QString &cluster);

    // Forgets the cache and the messenger; for tests.
    static void reset();
};
