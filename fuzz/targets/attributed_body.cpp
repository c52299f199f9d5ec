// The archived attributed string of message.attributedBody, straight from the library.
#include "fuzz_check.h"
#include "services/library/attributed_body_parser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    if (const std::optional<QString> text = AttributedBodyParser::extractText(bytes)) {
        fuzzCheck(!text->contains(QChar(QChar::ReplacementCharacter)), "the text keeps no undecodable bytes");
        fuzzCheck(*text == text->trimmed(), "the text is trimmed");
    }
    // The search pre-filter against the plain way of folding ASCII capitals.
    const QByteArrayView needle("nsstring");
    fuzzCheck(AttributedBodyParser::blobContainsAscii(bytes, needle) == bytes.toByteArray().toLower().contains(needle),
              "the ASCII-folded search agrees with folding the blob first");
    return 0;
}
