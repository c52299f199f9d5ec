// Any text archived the way Messages stores message.attributedBody reads back whole:
// the input is the text, as UTF-8.
#include "chatdb/typedstream_writer.h"
#include "fuzz_check.h"
#include "services/library/attributed_body_parser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // What the reader drops on purpose: controls other than line ends, and bytes that were
    // not UTF-8. Typed text holds neither.
    text.removeIf([](QChar c) {
        return (c.unicode() < 0x20 && c != u'\n' && c != u'\r') || c == QChar::ReplacementCharacter;
    });
    text = text.trimmed();
    const std::optional<QString> read = AttributedBodyParser::extractText(chatdb::attributedBody(text));
    fuzzCheck(text.isEmpty() || read == text, "an archived text reads back as it was written");
    return 0;
}
