#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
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
// The callers' replies stay with the messenger until they are answered, so an
// event dropped unrun (as when the process quits) never carries one away.
class LocalMessenger : public QObject, public BinaryMessenger {
    Q_OBJECT
public:
    explicit LocalMessenger(QObject *parent = nullptr);
    // Closes first.
    ~LocalMessenger() override;

    void send(const QString &channel, const QByteArray &message, BinaryReply reply) override;
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override;

    // Calls sent and not yet answered.
    int pendingCalls() const;

    // For quitting: answers every call still waiting with nothing, at once and on
    // this thread; later calls are answered the same way when sent. Answers that
    // come afterwards are dropped, and nothing is queued for delivery any more.
    void close();

    class Calls; // shared with the replies handed to handlers

private:
    std::shared_ptr<Calls> calls_;
    QHash<QString, BinaryMessageHandler> handlers_;
};

} // namespace embedding
