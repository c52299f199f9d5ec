#include "models/message_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageTextTest, RemovesPlaceholdersWithOneFollowingSpace)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"hello $(kIMTranscriptPluginBreadcrumbText) world", "hello world"},
        {"$(kIMTranscriptPluginBreadcrumbText)", ""},
        {"a$(kIMTranscriptPlugin)b", "ab"},
        {"$(kIMTranscriptPluginX)  two", " two"},
        {"x $(kIMTranscriptPluginA)\n$(kIMTranscriptPluginB) y", "x y"},
        {QString::fromUtf8("a $(kIMTranscriptPluginX)\u00a0b"), "a b"},
        {"$(kIMOtherPlugin) stays", "$(kIMOtherPlugin) stays"},
        {"$(kIMTranscriptPlugin-X) stays", "$(kIMTranscriptPlugin-X) stays"},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MessageText::clean(c.text), c.expected) << c.text.toStdString();
}

TEST(MessageTextTest, AbsentTextStaysAbsent)
{
    EXPECT_EQ(MessageText::clean(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(MessageText::clean(std::optional<QString>("$(kIMTranscriptPluginX)")), QString());
}

} // namespace
