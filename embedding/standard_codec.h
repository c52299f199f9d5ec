#pragma once

#include "encodable_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace embedding {

// The standard binary message codec: a type byte per value, sizes in one, three or
// five bytes, numbers little-endian, doubles aligned to 8 bytes from the start.
class StandardMessageCodec {
public:
    static QByteArray encode(const EncodableValue &value);
    // Absent for truncated, trailing or unknown data; never reads past the end.
    static std::optional<EncodableValue> decode(const QByteArray &bytes);
};

struct MethodCall {
    QString method;
    EncodableValue arguments;
};

// What a method call answered. NotImplemented is the empty reply; MissingPlugin
// means nobody handles the channel (no reply bytes at all).
struct MethodResult {
    enum class Kind { Success, Error, NotImplemented, MissingPlugin };

    Kind kind = Kind::MissingPlugin;
    EncodableValue value;   // Success
    QString errorCode;      // Error
    QString errorMessage;   // Error
    EncodableValue errorDetails;

    bool isSuccess() const { return kind == Kind::Success; }
    // The value of a successful, non-null reply; absent for every failure and for null.
    const EncodableValue *successValue() const
    {
        return kind == Kind::Success && !value.isNull() ? &value : nullptr;
    }

    static MethodResult success(EncodableValue v) { return {Kind::Success, std::move(v), {}, {}, {}}; }
    static MethodResult error(QString code, QString message = {}, EncodableValue details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented() { return {Kind::NotImplemented, {}, {}, {}, {}}; }
    static MethodResult missingPlugin() { return {Kind::MissingPlugin, {}, {}, {}, {}}; }
};

// The standard method codec: a call is the method name followed by its arguments;
// a reply envelope is 0 + value, 1 + code + message + details, or empty.
class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    static std::optional<MethodCall> decodeMethodCall(const QByteArray &bytes);

    static QByteArray encodeSuccess(const EncodableValue &value);
    static QByteArray encodeError(const QString &code, const QString &message,
                                  const EncodableValue &details);
    static QByteArray encodeNotImplemented() { return {}; }
    // Malformed envelopes decode to an error result with code "decode-failure".
    static MethodResult decodeReply(const QByteArray &bytes);
};

} // namespace embedding
