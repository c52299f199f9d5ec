#include "models/conversation.h"
#include "models/conversation_key.h"
#include "models/message.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(MessageTest, DisplayTextHidesUnsentAndBlankTexts)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    const struct {
        std::optional<QString> text;
        std::optional<QDateTime> dateRetracted;
        QString expected;
    } cases[] = {
        {"hi", when, ""},
        {"hi", std::nullopt, "hi"},
        {" hi \n", std::nullopt, " hi \n"},
        {std::nullopt, std::nullopt, ""},
        {" \n\t", std::nullopt, ""},
        {QString::fromUtf8("\u00a0"), std::nullopt, ""},
    };
    for (const auto &c : cases) {
        const Message message{.text = c.text, .dateRetracted = c.dateRetracted};
        EXPECT_EQ(message.displayText(), c.expected) << c.text.value_or("<absent>").toStdString();
    }

    const Message edited{.dateEdited = when};
    EXPECT_TRUE(edited.isEdited());
    EXPECT_FALSE(edited.isUnsent());
    EXPECT_TRUE(Message{.dateRetracted = when}.isUnsent());
}

TEST(ConversationTest, IdentityIsTheHandleId)
{
    const Conversation one{
        .handle = {.id = "chat42", .service = "iMessage", .displayName = "Team", .isGroup = true},
        .lastDate = QDateTime::fromSecsSinceEpoch(1700000000),
        .participants = {"+491", "+492"},
        .chatRowId = 7};
    const Conversation sameId{.handle = {.id = "chat42", .service = "SMS"}};
    const Conversation other{.handle = {.id = "chat43", .service = "iMessage", .isGroup = true}};

    EXPECT_EQ(one, sameId);
    EXPECT_EQ(qHash(one), qHash(sameId));
    EXPECT_EQ(std::hash<Conversation>()(one), std::hash<Conversation>()(sameId));
    EXPECT_NE(one, other);
    EXPECT_EQ(one.handle, sameId.handle);
    EXPECT_EQ((QSet<Conversation>{one, sameId, other}).size(), 2);
}

TEST(ConversationKeyTest, PrefersGroupChatThenHandle)
{
    const struct {
        QString chatIdentifier;
        QString handleAddress;
        QString expected;
    } cases[] = {
        {"chat123456", "+4915112345678", "chat123456"},
        {"+4915112345678", "+4915112345678", "+4915112345678"},
        {"anna@example.com", "anna@icloud.com", "anna@icloud.com"},
        {"+4915112345678", "", "+4915112345678"},
        {"", "+4915112345678", "+4915112345678"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConversationKey::of(c.chatIdentifier, c.handleAddress), c.expected)
            << c.expected.toStdString();
}

} // namespace
