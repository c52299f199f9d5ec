#pragma once

#include "binary_messenger.h"
#include "standard_codec.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace embedding {

// The handler's way to answer one call. Copies share one answer: the first wins.
// Safe to call from any thread; the bytes go back on the messenger's thread.
class MethodResultReply {
public:
    explicit MethodResultReply(BinaryReply reply);

    void success(const EncodableValue &value = {}) const;
    void error(const QString &code, const QString &message = {}, const EncodableValue &details = {}) const;
    void notImplemented() const;

private:
    std::shared_ptr<BinaryReply> reply_;
};

using MethodCallHandler = std::function<void(const MethodCall &call, MethodResultReply reply)>;

// A named channel speaking the standard method codec over a messenger.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger *messenger, QString name)
        : messenger_(messenger), name_(std::move(name)) {}

    const QString &name() const { return name_; }

    // Completes on the messenger's thread. Without a messenger or a handler the
    // result is MissingPlugin.
    QFuture<MethodResult> invokeMethod(const QString &method, const EncodableValue &arguments = {}) const;

    // An empty handler removes it. Without a messenger there is nothing to do.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    BinaryMessenger *messenger_;
    QString name_;
};

} // namespace embedding
