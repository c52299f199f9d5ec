#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace embedding {
class BinaryMessenger;
}

// Emoji cluster → PNG bytes drawn by the host.
using EmojiImageMap = QHash<QString, QByteArray>;

// Pictures of emoji for PDF documents, drawn by the host over the emoji channel of
// the messenger it is made with, and kept, failures included, so each cluster is
// asked for at most once. Made with make_shared: a request keeps it alive until it
// is answered. UI thread only (the messenger's thread).
class EmojiImages : public std::enable_shared_from_this<EmojiImages> {
public:
    // Without a messenger nothing is drawn.
    explicit EmojiImages(embedding::BinaryMessenger *messenger) : m_messenger(messenger) {}

    // Every distinct emoji of the texts that the host could draw. The texts are cut
    // on a worker; the host is asked one cluster at a time.
    QFuture<EmojiImageMap> prepare(const QStringList &texts);

    // One cluster's picture, from the cache or the host; none when it was not drawn.
    QFuture<std::optional<QByteArray>> render(const QString &cluster);

private:
    embedding::BinaryMessenger *m_messenger;
    QHash<QString, std::optional<QByteArray>> m_rendered;
};
