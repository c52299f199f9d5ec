#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace embedding {

// Receives the reply bytes of a message; nothing means no handler was installed.
using BinaryReply = std::function<void(std::optional<QByteArray>)>;
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

// Sends bytes on named channels. Both deliverables talk only through this interface,
// so neither holds the other's objects.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    // Delivers asynchronously; the reply arrives on the messenger's thread.
    virtual void send(const QString &channel, const QByteArray &message, BinaryReply reply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
};

// The host's messenger: handlers run on the thread that owns it, one turn of the
// event loop after the send, and a handler may answer later from any thread.
class LocalMessenger : public QObject, public BinaryMessenger {
    Q_OBJECT
public:
    explicit LocalMessenger(QObject *parent = nullptr) : QObject(parent) {}

    void send(const QString &channel, const QByteArray &message, BinaryReply reply) override;
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override;

private:
    QHash<QString, BinaryMessageHandler> handlers_;
};

} // namespace embedding
