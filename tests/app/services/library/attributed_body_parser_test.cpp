/*
 * Checks how plain text is taken out of the archived blobs that hold message bodies, and how raw
 * blobs are searched for ASCII words. Well-formed blobs come from the typedstream fixture, while
 * the rule tests join the class name, start marker, length field and text by hand to reach one
 * rule at a time. Two ways to find the end of the text are covered: a length field that agrees
 * with the bytes, and otherwise a cut at the first end marker. The damaged blobs show that the
 * second takes over when the first fails.
 */
#include "services/library/attributed_body_parser.h"

#include "support/qt_print.h"
#include "app/services/typedstream_fixture.h"

#include <gtest/gtest.h>

using typedstream_fixture::attributedBody;
using typedstream_fixture::bytes;

namespace {

// Bytes that follow the text in a blob. The first, 0x86, is the end byte that must stand right
// behind the text for a length field to be believed.
const QByteArray kRuns = bytes({0x86, 0x84, 0x02, 0x69, 0x49});

// Adds whole pieces until the minimum is reached, so the result may be longer: 14-byte pieces for
// 300 bytes give 22 pieces and 308 bytes. The piece must not be empty, or the loop would not end.
QByteArray repeated(const char *piece, qsizetype bytesAtLeast)
{
    QByteArray text;
    while (text.size() < bytesAtLeast)
        text += piece;
    return text;
}

TEST(AttributedBodyParserTest, DecodesTheStringOfRealisticBlobs)
{
    const QByteArray texts[] = {
        "hello",
        "Line one\nLine two\r\nthree",
        "caf\xc3\xa9 \xf0\x9f\x98\x80 photo \xef\xbf\xbc",
        repeated("a medium text ", 300), // 0x81 length
        repeated("a long text ", 70000), // 0x82 length
    };
    // The parser trims its result, and the repeated texts end in a space, so the expected text is
    // trimmed too.
    for (const QByteArray &text : texts)
        EXPECT_EQ(AttributedBodyParser::extractText(attributedBody(text)), QString::fromUtf8(text.trimmed()))
            << text.left(40).toStdString();
}

TEST(AttributedBodyParserTest, FollowsTheMarkerRules)
{
    const QByteArray ns = "xxNSString";
    // No value means that the class name or a start marker after it was not found; an empty string
    // means that the text was found but nothing in it could be decoded. Lengths are stored low
    // byte first: 0x2c 0x01 claims 300 bytes although only the four of "text" follow, so these
    // cases end at the runs and not by the length.
    const struct {
        const char *name;
        QByteArray blob;
        std::optional<QString> expected;
    } cases[] = {
        {"one-byte length, cut at the attribute runs", ns + bytes({0x01, 0x2b, 0x05}) + "hello" + kRuns,
         "hello"},
        // The whole length field is skipped, whatever the length it claims.
        {"0x81 length", ns + bytes({0x01, 0x2b, 0x81, 0x2c, 0x01}) + "text" + kRuns, "text"},
        {"0x82 length", ns + bytes({0x01, 0x2b, 0x82, 0x70, 0x11, 0x01, 0x00}) + "text" + kRuns, "text"},
        // From 8,192 bytes on the high byte is printable (0x27 is "'") and must not open the text.
        {"0x81 length of 10,080 bytes",
         ns + bytes({0x01, 0x2b, 0x81, 0x60, 0x27}) + repeated("a longer text ", 10080) + kRuns,
         QString::fromLatin1(repeated("a longer text ", 10080).trimmed())},
        {"start marker as the last two bytes", ns + bytes({0x01, 0x2b}), std::nullopt},
        {"no class name", bytes({0x01, 0x2b, 0x05}) + "hello" + kRuns, std::nullopt},
        {"start marker only before the class name", bytes({0x01, 0x2b, 0x05}) + "hello" + ns, std::nullopt},
        {"no start marker", ns + "hello", std::nullopt},
        {"tabs removed, line breaks kept", ns + bytes({0x01, 0x2b, 0x07}) + "a\tb\nc\rd" + kRuns, "ab\nc\rd"},
        {"outer spaces trimmed", ns + bytes({0x01, 0x2b, 0x07}) + "  hi   " + kRuns, "hi"},
        {"trailing control bytes dropped without markers",
         ns + bytes({0x01, 0x2b, 0x03}) + "abc" + bytes({0x0c, 0x01}), "abc"},
        {"NSDictionary before the runs ends the text",
         ns + bytes({0x01, 0x2b, 0x05}) + "helloNSDictionary" + kRuns, "hello"},
        {"NSAttributed before the runs ends the text",
         ns + bytes({0x01, 0x2b, 0x05}) + "helloNSAttributedX" + kRuns, "hello"},
        {"a marker right at the start does not count", ns + bytes({0x01, 0x2b, 0x0c}) + "NSDictionaryabc",
         "NSDictionaryabc"},
        {"only undecodable bytes give empty text", ns + bytes({0x01, 0x2b, 0x00}) + kRuns, ""},
        {"undecodable archive bytes removed",
         ns + bytes({0x01, 0x2b, 0x02}) + "ok" + bytes({0xff, 0x92}) + kRuns, "ok"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttributedBodyParser::extractText(c.blob), c.expected) << c.name;
}

// The archive's class names may also be the user's own words; the length field, when
// it agrees with the bytes, keeps such a text whole.
TEST(AttributedBodyParserTest, TextHoldingClassNamesDecodesWhole)
{
    // The two repeated texts are long enough to need the wider length fields, so the check of
    // length against end byte is covered for those forms too.
    const QByteArray texts[] = {
        "Use an NSDictionary here",
        "NSAttributedString is a class",
        "ends with NSDictionary",
        repeated("NSDictionary and NSAttributedString ", 300),
        repeated("keys of an NSDictionary ", 70000),
    };
    for (const QByteArray &text : texts)
        EXPECT_EQ(AttributedBodyParser::extractText(attributedBody(text)), QString::fromUtf8(text.trimmed()))
            << text.left(40).toStdString();
}

// Each case breaks the agreement between length and end byte in one way. The parser then cuts at
// NSDictionary and trims, which leaves "Use an".
TEST(AttributedBodyParserTest, ClassNameInTextFallsBackToTheCutWhenTheLengthDisagrees)
{
    const QByteArray text = "Use an NSDictionary here";
    QByteArray blob = attributedBody(text);
    // The text has 24 bytes, so its length fits in the single byte just before it.
    const qsizetype lengthAt = blob.indexOf(text) - 1;
    const struct {
        const char *name;
        quint8 length;
        quint8 endByte;
    } cases[] = {
        {"length too short", quint8(text.size() - 1), 0x86},
        {"length past the blob", 0x7f, 0x86},
        {"no end byte after the text", quint8(text.size()), 0x87},
    };
    for (const auto &c : cases) {
        // Each case damages a fresh copy, so no damage carries over to the next. The second write
        // hits the byte right after the text; with a length of 23 the parser finds the last letter
        // there instead of 0x86.
        QByteArray broken = blob;
        broken[lengthAt] = char(c.length);
        broken[lengthAt + 1 + text.size()] = char(c.endByte);
        EXPECT_EQ(AttributedBodyParser::extractText(broken), QString("Use an")) << c.name;
    }
}

TEST(AttributedBodyParserTest, BlobContainsAsciiFoldsOnlyTheBlob)
{
    // The needle must already be in lower case, since only the blob is folded: "Hello" is not
    // found in "Say hello". Folding stops at ASCII, so the two bytes of an accented capital do not
    // match its small letter. An empty needle is found everywhere, even in an empty blob, and a
    // zero byte is data like any other, hence the explicit sizes in the last case.
    const struct {
        QByteArray blob;
        QByteArray needle;
        bool expected;
    } cases[] = {
        {"anything", "", true},
        {"", "", true},
        {"", "a", false},
        {"Say HeLLo there", "hello", true},
        {"Say hello", "Hello", false},
        {"ends with word", "word", true},
        {"wor", "word", false},
        {"caf\xc3\xa9", "caf\xc3\xa9", true},
        {"CAF\xc3\x89", "caf\xc3\xa9", false},
        {QByteArray("a\0b", 3), QByteArray("\0b", 2), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttributedBodyParser::blobContainsAscii(c.blob, c.needle), c.expected)
            << c.blob.toStdString() << " / " << c.needle.toStdString();
}

} // namespace
