#include "shell/ui_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(UiKeysTest, KeysJoinPrefixAndValue)
{
    const struct {
        QString key;
        QString expected;
    } cases[] = {
        {UiKeys::dateRangeDay(QDate(2024, 3, 5)), "date-range-day:2024-03-05"},
        {UiKeys::dateRangeDay(QDate(987, 12, 31)), "date-range-day:987-12-31"},
        {UiKeys::messageBubble(9007199254740993), "message-bubble:9007199254740993"},
        {UiKeys::searchResultTile(42), "search-result-tile:42"},
        {UiKeys::conversationTile("chat42"), "conversation-tile:chat42"},
        {UiKeys::dateRangePreset("last-12-months"), "date-range-preset:last-12-months"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.key, c.expected);
}

} // namespace

TEST(UiKeysTest, InterfaceKeysAreFixedKeysOrPrefixAndValue)
{
    const struct {
        QString name;
        bool isKey;
    } cases[] = {
        {"search-field", true},
        {"report-problem-copy-button", true},
        {UiKeys::messageBubble(7), true},
        {UiKeys::menuRecentExport("/home/a/Chat.pdf"), true},
        {"message-bubble:", false}, // a prefix without its value
        {"search-field-", false},
        {"", false},
        {"contentItem", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UiKeys::isInterfaceKey(c.name), c.isKey) << c.name.toStdString();
}
