#include "channel_fixture.h"

#include <QImage>

using embedding::EncodableMap;
using embedding::EncodableValue;
using embedding::MethodResult;

namespace {

const char *const kEmoji = ChannelRegistry::kEmoji;

bool rowIsClear(const QImage &image, int y)
{
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    }
    return true;
}

bool columnIsClear(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    }
    return true;
}

// A pixel whose channels differ clearly: the glyph came out in colour.
bool hasColour(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() > 200 && std::abs(c.red() - c.blue()) > 60)
                return true;
        }
    }
    return false;
}

class EmojiChannelTest : public ChannelFixture {
protected:
    MethodResult render(EncodableMap arguments) { return call(kEmoji, QStringLiteral("render"), arguments); }

    QImage picture(const MethodResult &result)
    {
        const auto *png = result.successValue() ? result.value.getIf<QByteArray>() : nullptr;
        return png ? QImage::fromData(*png, "PNG") : QImage();
    }
};

TEST_F(EmojiChannelTest, SequencesComeBackInColourCroppedToTheirVisiblePixels)
{
    // The font draws families as dark figures on a grey tile: no colour to find.
    const struct {
        const char *name;
        QString text;
        bool colourful;
    } cases[] = {
        {"face", QStringLiteral("\U0001F600"), true},
        {"family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), false},
        {"flag", QStringLiteral("\U0001F1EB\U0001F1F7"), true},
        {"keycap", QStringLiteral("1\uFE0F\u20E3"), true},
        {"keycap without selector", QStringLiteral("#\u20E3"), true},
        {"skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), true},
        {"sequence holding a selector", QStringLiteral("\U0001F3F3\uFE0F\u200D\U0001F308"), true},
        {"gendered sequence", QStringLiteral("\U0001F926\u200D\u2640\uFE0F"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = picture(render({{"text", c.text}, {"size", 64.0}}));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.hasAlphaChannel());
        // One glyph, a little smaller than the requested size.
        EXPECT_LE(image.width(), 80);
        EXPECT_LE(image.height(), 80);
        EXPECT_GE(image.width(), 20);
        EXPECT_FALSE(rowIsClear(image, 0));
        EXPECT_FALSE(rowIsClear(image, image.height() - 1));
        EXPECT_FALSE(columnIsClear(image, 0));
        EXPECT_FALSE(columnIsClear(image, image.width() - 1));
        EXPECT_EQ(hasColour(image), c.colourful);
    }
}

TEST_F(EmojiChannelTest, SizeDefaultsTo64AndScalesThePicture)
{
    const QString face = QStringLiteral("\U0001F600");
    const MethodResult byDefault = render({{"text", face}});
    const MethodResult at64 = render({{"text", face}, {"size", 64}});
    const MethodResult notANumber = render({{"text", face}, {"size", "large"}});
    ASSERT_TRUE(byDefault.successValue());
    EXPECT_EQ(byDefault.value, at64.value);
    EXPECT_EQ(byDefault.value, notANumber.value);
    EXPECT_GT(picture(render({{"text", face}, {"size", 128.0}})).width(), picture(at64).width() * 3 / 2);
}

TEST_F(EmojiChannelTest, WhiteSpaceGivesTheWholeTransparentPicture)
{
    const QImage image = picture(render({{"text", QStringLiteral("   ")}}));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 1);
    EXPECT_GT(image.height(), 40);
    for (int y = 0; y < image.height(); ++y)
        ASSERT_TRUE(rowIsClear(image, y));
}

TEST_F(EmojiChannelTest, NothingToDrawAnswersNull)
{
    for (const EncodableMap &arguments : {EncodableMap{{"text", ""}},
                                          EncodableMap{{"text", "\U0001F600"}, {"size", 0.0}},
                                          EncodableMap{{"text", "\U0001F600"}, {"size", -20}}}) {
        const MethodResult result = render(arguments);
        EXPECT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value.isNull());
    }
}

TEST_F(EmojiChannelTest, MissingTextOrUnknownMethodIsNotImplemented)
{
    EXPECT_EQ(render({}).kind, MethodResult::Kind::NotImplemented);
    EXPECT_EQ(render({{"text", 7}}).kind, MethodResult::Kind::NotImplemented);
    EXPECT_EQ(call(kEmoji, QStringLiteral("render"), EncodableValue("\U0001F600")).kind,
              MethodResult::Kind::NotImplemented);
    EXPECT_EQ(call(kEmoji, QStringLiteral("draw"), EncodableMap{{"text", "\U0001F600"}}).kind,
              MethodResult::Kind::NotImplemented);
}

} // namespace
