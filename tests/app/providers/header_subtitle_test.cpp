#include "providers/header_subtitle.h"

#include <gtest/gtest.h>

TEST(HeaderSubtitle, NamesWhoIsInTheConversationThenTheCount)
{
    using Identities = QList<QPair<QString, QString>>;
    const Identities five = {{"a", "Ann"}, {"b", "Bob"}, {"c", "Cem"}, {"d", "Dee"}, {"e", "Eve"}};
    struct Case {
        const char *what;
        QString displayName;
        QString handleId;
        bool hasMore;
        bool isGroup;
        int count;
        Identities identities;
        QString expected;
    };
    const Case cases[] = {
        {"contact with more to come", "Ann Lee", "+15550001111", true, false, 200, {},
         "+15550001111  \u2022  200+ messages"},
        {"named by its address", "ann@example.com", "ann@example.com", false, false, 37, {}, "37 messages"},
        {"group of five", "Trip", "chat42", false, true, 12, five, "Ann, Bob, Cem and 2 more  \u2022  12 messages"},
        {"group of three", "Trip", "chat42", false, true, 3, five.mid(0, 3), "Ann, Bob, Cem  \u2022  3 messages"},
        {"group without participants", "Trip", "chat42", false, true, 12, {}, "12 messages"},
        {"still loading", "Ann Lee", "+15550001111", true, false, 0, {}, "+15550001111  \u2022  0+ messages"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HeaderSubtitle::text(c.displayName, c.handleId, c.hasMore, c.isGroup, c.count, c.identities),
                  c.expected)
            << c.what;
}
