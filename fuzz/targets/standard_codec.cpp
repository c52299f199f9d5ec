// Bytes arriving on a method channel: a message, a method call or a reply envelope.
#include "fuzz_check.h"
#include "standard_codec.h"

#include <cstdint>

using namespace embedding;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<EncodableValue> value = StandardMessageCodec::decode(bytes))
        fuzzCheck(StandardMessageCodec::decode(StandardMessageCodec::encode(*value)) == value,
                  "a decoded value comes back the same after encoding");
    if (const std::optional<MethodCall> call = StandardMethodCodec::decodeMethodCall(bytes)) {
        const auto again = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(*call));
        fuzzCheck(again && again->method == call->method && again->arguments == call->arguments,
                  "a decoded call comes back the same after encoding");
    }
    StandardMethodCodec::decodeReply(bytes);
    return 0;
}
