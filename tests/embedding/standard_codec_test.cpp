#include "standard_codec.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <limits>

using namespace embedding;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Every kind of value, nested, with doubles placed after data of odd lengths so that
// they need padding, and integers on both sides of the 32-bit limits.
EncodableValue everyKind()
{
    EncodableMap inner{{"pi", 3.25}, {EncodableValue(7), "seven"}, {EncodableValue(), EncodableList{}}};
    EncodableList mixed{EncodableValue(),
                        true,
                        false,
                        EncodableValue(0),
                        EncodableValue(std::int64_t(INT32_MAX)),
                        EncodableValue(std::int64_t(INT32_MAX) + 1),
                        EncodableValue(std::int64_t(INT32_MIN)),
                        EncodableValue(std::int64_t(INT32_MIN) - 1),
                        EncodableValue(std::numeric_limits<std::int64_t>::max()),
                        EncodableValue(std::numeric_limits<std::int64_t>::min()),
                        -0.5,
                        "x",
                        1e300,
                        QByteArray("\x00\x01\xff", 3),
                        std::numeric_limits<double>::infinity(),
                        QStringLiteral("Grüße 👋"),
                        QString(),
                        QByteArray(),
                        inner};
    return EncodableMap{{"list", mixed},
                        {"nested", EncodableList{EncodableList{EncodableMap{{"k", 1.5}}}}},
                        {EncodableValue(2.5), "double key"},
                        {QByteArray("key"), false}};
}

} // namespace

TEST(StandardMessageCodec, RoundTripsEveryKindOfValue)
{
    const std::vector<EncodableValue> cases = {
        EncodableValue(),
        true,
        false,
        EncodableValue(-1),
        EncodableValue(std::int64_t(1) << 40),
        0.1,
        std::nan(""),
        "",
        QStringLiteral("ü"),
        QByteArray(300, 'b'),
        EncodableList{},
        EncodableMap{},
        everyKind(),
    };
    for (const auto &value : cases) {
        const auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, value);
    }
}

TEST(StandardMessageCodec, KeepsKindsApart)
{
    // Equal-looking values of different kinds must not collapse into one another.
    const auto decoded = StandardMessageCodec::decode(
        StandardMessageCodec::encode(EncodableList{EncodableValue(1), 1.0, "1", QByteArray("1"), true}));
    ASSERT_TRUE(decoded);
    const auto &list = *decoded->toList();
    EXPECT_TRUE(list[0].is<std::int64_t>());
    EXPECT_TRUE(list[1].is<double>());
    EXPECT_TRUE(list[2].is<QString>());
    EXPECT_TRUE(list[3].is<QByteArray>());
    EXPECT_TRUE(list[4].is<bool>());
}

TEST(StandardMessageCodec, WritesTheStandardLayout)
{
    struct Case {
        const char *what;
        EncodableValue value;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {"null", EncodableValue(), bytes({0})},
        {"largest int32", EncodableValue(std::int64_t(INT32_MAX)), bytes({3, 0xff, 0xff, 0xff, 0x7f})},
        {"smallest int32", EncodableValue(std::int64_t(INT32_MIN)), bytes({3, 0, 0, 0, 0x80})},
        {"just above int32", EncodableValue(std::int64_t(INT32_MAX) + 1),
         bytes({4, 0, 0, 0, 0x80, 0, 0, 0, 0})},
        {"just below int32", EncodableValue(std::int64_t(INT32_MIN) - 1),
         bytes({4, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0xff})},
        {"double at the start", 1.0, bytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {"double after a list header", EncodableList{1.0},
         bytes({12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {"double needing no padding", EncodableList{true, true, true, true, true, 1.0},
         bytes({12, 6, 1, 1, 1, 1, 1, 6, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {"string", "hé", bytes({7, 3, 'h', 0xc3, 0xa9})},
        {"bytes", QByteArray("\x01\x02", 2), bytes({8, 2, 1, 2})},
        {"map", EncodableMap{{"a", EncodableValue()}}, bytes({13, 1, 7, 1, 'a', 0})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StandardMessageCodec::encode(c.value).toHex(' '), c.expected.toHex(' ')) << c.what;
}

TEST(StandardMessageCodec, SizesUseOneThreeOrFiveBytes)
{
    struct Case {
        qsizetype length;
        QByteArray header;
    };
    const std::vector<Case> cases = {
        {253, bytes({8, 253})},
        {254, bytes({8, 254, 254, 0})},
        {65535, bytes({8, 254, 0xff, 0xff})},
        {65536, bytes({8, 255, 0, 0, 1, 0})},
    };
    for (const auto &c : cases) {
        const QByteArray data(c.length, 'z');
        const QByteArray encoded = StandardMessageCodec::encode(data);
        EXPECT_EQ(encoded.left(c.header.size()).toHex(' '), c.header.toHex(' ')) << c.length;
        EXPECT_EQ(encoded.size(), c.header.size() + c.length);
        EXPECT_EQ(StandardMessageCodec::decode(encoded), EncodableValue(data)) << c.length;
    }
}

TEST(StandardMessageCodec, ReadsTypedNumberListsAsPlainLists)
{
    struct Case {
        const char *what;
        QByteArray encoded;
        EncodableValue expected;
    };
    const std::vector<Case> cases = {
        {"int32 list, aligned to 4", bytes({9, 2, 0, 0, 1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}),
         EncodableList{EncodableValue(1), EncodableValue(-2)}},
        {"int64 list, aligned to 8", bytes({10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}),
         EncodableList{EncodableValue(std::int64_t(1) << 32)}},
        {"float64 list, aligned to 8", bytes({11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}),
         EncodableList{1.0}},
        {"float32 list, aligned to 4", bytes({14, 1, 0, 0, 0, 0, 0xc0, 0x3f}), EncodableList{1.5}},
        {"empty float64 list", bytes({11, 0, 0, 0, 0, 0, 0, 0}), EncodableList{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StandardMessageCodec::decode(c.encoded), c.expected) << c.what;
}

TEST(StandardMessageCodec, RejectsEveryTruncation)
{
    const QByteArray whole = StandardMessageCodec::encode(everyKind());
    ASSERT_TRUE(StandardMessageCodec::decode(whole));
    for (qsizetype length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(StandardMessageCodec::decode(whole.left(length))) << "prefix of " << length;
}

TEST(StandardMessageCodec, RejectsMalformedInput)
{
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep.append(bytes({12, 1}));
    deep.append(char(0));

    struct Case {
        const char *what;
        QByteArray encoded;
    };
    const std::vector<Case> cases = {
        {"trailing byte", bytes({0, 0})},
        {"unknown type", bytes({15})},
        {"large integer type", bytes({5, 1, '1'})},
        {"type 255", bytes({255})},
        {"list claiming four billion items", bytes({12, 255, 0xff, 0xff, 0xff, 0xff, 0})},
        {"map claiming four billion entries", bytes({13, 255, 0xff, 0xff, 0xff, 0xff, 0, 0})},
        {"string longer than the data", bytes({7, 254, 0xff, 0xff, 'a'})},
        {"int64 list longer than the data", bytes({10, 255, 0xff, 0xff, 0xff, 0x1f, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"map key without value", bytes({13, 1, 0})},
        {"nesting deeper than any real message", deep},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(StandardMessageCodec::decode(c.encoded)) << c.what;
}

TEST(StandardMessageCodec, SurvivesRandomGarbage)
{
    // Decoding may succeed or fail, but must stay inside the data (the sanitizer
    // build checks that) and must not throw.
    QRandomGenerator random(20240501);
    for (int round = 0; round < 2000; ++round) {
        QByteArray garbage(random.bounded(1, 64), Qt::Uninitialized);
        for (char &b : garbage)
            b = static_cast<char>(random.bounded(256));
        if (round % 2)
            garbage[0] = static_cast<char>(random.bounded(15)); // a known type byte
        EXPECT_NO_THROW(StandardMessageCodec::decode(garbage));
        EXPECT_NO_THROW(StandardMethodCodec::decodeReply(garbage));
        EXPECT_NO_THROW(StandardMethodCodec::decodeMethodCall(garbage));
    }
}

TEST(StandardMethodCodec, CallIsNameThenArguments)
{
    const MethodCall call{QStringLiteral("resolve"), EncodableMap{{"name", "messages"}, {"n", 2.0}}};
    const QByteArray encoded = StandardMethodCodec::encodeMethodCall(call);
    EXPECT_TRUE(encoded.startsWith(bytes({7, 7, 'r', 'e', 's', 'o', 'l', 'v', 'e', 13})));

    const auto decoded = StandardMethodCodec::decodeMethodCall(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, call.method);
    EXPECT_EQ(decoded->arguments, call.arguments);

    for (const QByteArray &bad :
         {QByteArray(), bytes({7, 1, 'a'}), bytes({3, 1, 0, 0, 0, 0}), encoded + char(0), encoded.chopped(1)})
        EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(bad)) << bad.toHex(' ').constData();
}

TEST(StandardMethodCodec, ReplyEnvelopes)
{
    using Kind = MethodResult::Kind;

    const auto success = StandardMethodCodec::decodeReply(StandardMethodCodec::encodeSuccess(0.5));
    EXPECT_EQ(success.kind, Kind::Success);
    EXPECT_EQ(success.value, EncodableValue(0.5));
    ASSERT_NE(success.successValue(), nullptr);

    const auto nullSuccess = StandardMethodCodec::decodeReply(StandardMethodCodec::encodeSuccess({}));
    EXPECT_EQ(nullSuccess.kind, Kind::Success);
    EXPECT_EQ(nullSuccess.successValue(), nullptr); // a null answer counts as none

    const auto error = StandardMethodCodec::decodeReply(
        StandardMethodCodec::encodeError("denied", "no access", EncodableList{EncodableValue(3)}));
    EXPECT_EQ(error.kind, Kind::Error);
    EXPECT_EQ(error.errorCode, "denied");
    EXPECT_EQ(error.errorMessage, "no access");
    EXPECT_EQ(error.errorDetails, EncodableValue(EncodableList{EncodableValue(3)}));
    EXPECT_EQ(error.successValue(), nullptr);

    const QByteArray bare = StandardMethodCodec::encodeError("gone", QString(), {});
    EXPECT_EQ(bare.toHex(' '), bytes({1, 7, 4, 'g', 'o', 'n', 'e', 0, 0}).toHex(' '));
    EXPECT_EQ(StandardMethodCodec::decodeReply(bare).errorCode, "gone");

    EXPECT_EQ(StandardMethodCodec::decodeReply(StandardMethodCodec::encodeNotImplemented()).kind,
              Kind::NotImplemented);

    for (const QByteArray &bad :
         {bytes({2}), bytes({0}), bytes({0, 0, 0}), bytes({1, 0, 0, 0}), bytes({1, 7, 1, 'a', 0})}) {
        const auto result = StandardMethodCodec::decodeReply(bad);
        EXPECT_EQ(result.kind, Kind::Error) << bad.toHex(' ').constData();
        EXPECT_EQ(result.errorCode, "decode-failure");
    }
}

TEST(EncodableValue, EveryIntegerTypeIsA64BitInteger)
{
    // qint64 is long long and std::int64_t is long here: both must construct.
    static_assert(std::is_constructible_v<EncodableValue, qint64>);
    static_assert(std::is_constructible_v<EncodableValue, quint32>);
    static_assert(std::is_constructible_v<EncodableValue, qsizetype>);
    EXPECT_EQ(EncodableValue(qint64(1) << 40), EncodableValue(std::int64_t(1) << 40));
    EXPECT_TRUE(EncodableValue(quint16(7)).is<std::int64_t>());
    EXPECT_TRUE(EncodableValue(true).is<bool>());
    EXPECT_TRUE(EncodableValue(1.5f).is<double>());
    EXPECT_TRUE(EncodableValue("text").is<QString>());
}
