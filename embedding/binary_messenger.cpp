#include "binary_messenger.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <memory>

namespace embedding {

namespace {

// Answers exactly once, on the messenger's thread. A handler that drops its reply
// without answering produces the empty (not-implemented) reply.
class ReplyOnce {
public:
    ReplyOnce(QObject *home, BinaryReply reply) : home_(home), reply_(std::move(reply)) {}
    ~ReplyOnce() { deliver(QByteArray()); }

    void deliver(std::optional<QByteArray> bytes)
    {
        if (answered_.exchange(true) || !reply_)
            return;
        if (!home_)
            return;
        QMetaObject::invokeMethod(
            home_.data(), [reply = std::move(reply_), bytes = std::move(bytes)] { reply(bytes); },
            Qt::QueuedConnection);
    }

private:
    QPointer<QObject> home_;
    BinaryReply reply_;
    std::atomic_bool answered_{false};
};

} // namespace

void LocalMessenger::send(const QString &channel, const QByteArray &message, BinaryReply reply)
{
    auto once = std::make_shared<ReplyOnce>(this, std::move(reply));
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, once] {
            const auto handler = handlers_.value(channel);
            if (!handler) {
                once->deliver(std::nullopt);
                return;
            }
            handler(message, [once](std::optional<QByteArray> bytes) {
                once->deliver(bytes ? std::move(bytes) : QByteArray());
            });
        },
        Qt::QueuedConnection);
}

void LocalMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

} // namespace embedding
