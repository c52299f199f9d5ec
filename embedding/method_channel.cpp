/*
 * Carries method calls over a byte messenger and turns the answers back into results. On the
 * calling side, a call is encoded and sent, and its reply callback completes a future. On the
 * handling side, the bytes are decoded and the handler gets a reply object that encodes its
 * answer. Both sides tolerate repeated answers: the first one counts.
 */
#include "method_channel.h"

#include <QMutex>
#include <QPromise>

namespace embedding {

// The callback sits in a shared slot, so copies of this object compete for the same single answer.
MethodResultReply::MethodResultReply(BinaryReply reply)
    : reply_(std::make_shared<BinaryReply>(std::move(reply)))
{
}

namespace {

void answer(const std::shared_ptr<BinaryReply> &slot, QByteArray bytes)
{
    static QMutex mutex;
    BinaryReply reply;
    {
        QMutexLocker lock(&mutex);
        // Emptying the slot under the lock lets just one thread obtain the callback. It runs after
        // the lock is released, because a callback that answers another call would otherwise
        // deadlock on this mutex, which serves every slot.
        reply = std::exchange(*slot, nullptr);
    }
    if (reply)
        reply(std::move(bytes));
}

// One call's future. It always completes with a result: a reply the messenger drops
// unanswered (for example because it is torn down) counts as no handler.
class PendingCall {
public:
    PendingCall() { promise_.start(); }
    // Runs when the last copy of the reply callback is gone; after a normal reply, done_ makes
    // this a no-op.
    ~PendingCall() { complete(MethodResult::missingPlugin()); }

    QFuture<MethodResult> future() { return promise_.future(); }
    void complete(MethodResult result)
    {
        if (done_)
            return;
        done_ = true;
        promise_.addResult(std::move(result));
        promise_.finish();
    }

private:
    QPromise<MethodResult> promise_;
    bool done_ = false;
};

} // namespace

void MethodResultReply::success(const EncodableValue &value) const
{
    answer(reply_, StandardMethodCodec::encodeSuccess(value));
}

void MethodResultReply::error(const QString &code, const QString &message,
                              const EncodableValue &details) const
{
    answer(reply_, StandardMethodCodec::encodeError(code, message, details));
}

void MethodResultReply::notImplemented() const
{
    answer(reply_, StandardMethodCodec::encodeNotImplemented());
}

QFuture<MethodResult> MethodChannel::invokeMethod(const QString &method,
                                                  const EncodableValue &arguments) const
{
    auto pending = std::make_shared<PendingCall>();
    QFuture<MethodResult> future = pending->future();
    if (!messenger_) {
        pending->complete(MethodResult::missingPlugin());
        return future;
    }
    // The callback shares ownership of pending, so the call lives as long as the messenger keeps
    // the callback. It may also run inside send, as with a closed LocalMessenger; the future then
    // returns already finished.
    messenger_->send(name_, StandardMethodCodec::encodeMethodCall({method, arguments}),
                     [pending](std::optional<QByteArray> bytes) {
                         // Only an absent answer means no handler; empty bytes are still an answer
                         // and go to the decoder.
                         pending->complete(bytes ? StandardMethodCodec::decodeReply(*bytes)
                                                 : MethodResult::missingPlugin());
                     });
    return future;
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!messenger_)
        return;
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    // The lambda holds the handler itself and nothing of this channel, so it does not depend on
    // the channel object's lifetime.
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
            // Wrapped before decoding, so that a message that cannot be decoded still gets an
            // answer.
            MethodResultReply result(std::move(reply));
            auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                result.notImplemented();
                return;
            }
            handler(*call, result);
        });
}

} // namespace embedding
