#include "method_channel.h"

#include <QMutex>
#include <QPromise>

namespace embedding {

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
        reply = std::exchange(*slot, nullptr);
    }
    if (reply)
        reply(std::move(bytes));
}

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
    auto promise = std::make_shared<QPromise<MethodResult>>();
    QFuture<MethodResult> future = promise->future();
    promise->start();
    if (!messenger_) {
        promise->addResult(MethodResult::missingPlugin());
        promise->finish();
        return future;
    }
    messenger_->send(name_, StandardMethodCodec::encodeMethodCall({method, arguments}),
                     [promise](std::optional<QByteArray> bytes) {
                         promise->addResult(bytes ? StandardMethodCodec::decodeReply(*bytes)
                                                  : MethodResult::missingPlugin());
                         promise->finish();
                     });
    return future;
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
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
