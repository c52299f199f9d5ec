#include "shell/open_conversation_request.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

TEST(OpenConversationRequest, ReadsTheConversationAndMessageFromTheArguments)
{
    struct Case {
        const char *what;
        QStringList arguments;
        std::optional<QString> key;
        std::optional<qint64> rowId;
        bool problem;
    };
    const Case cases[] = {
        {"none asked", {"larkvault", "--quit-after-first-frame"}, std::nullopt, std::nullopt, false},
        {"a conversation", {"larkvault", "--open-conversation", "ann@example.com"}, "ann@example.com",
         std::nullopt, false},
        {"at a message", {"larkvault", "chat.db", "--open-conversation", "chat42", "--at-message", "1234"},
         "chat42", 1234, false},
        {"no key", {"larkvault", "--open-conversation"}, std::nullopt, std::nullopt, true},
        {"an option for a key", {"larkvault", "--open-conversation", "--at-message", "5"}, std::nullopt,
         std::nullopt, true},
        {"a row id that is no number", {"larkvault", "--open-conversation", "x", "--at-message", "five"},
         std::nullopt, std::nullopt, true},
        {"a message without a conversation", {"larkvault", "--at-message", "5"}, std::nullopt, std::nullopt,
         true},
    };
    for (const Case &c : cases) {
        QString problem;
        const auto request = OpenConversationRequest::parse(c.arguments, &problem);
        EXPECT_EQ(request ? std::optional<QString>(request->key) : std::nullopt, c.key) << c.what;
        EXPECT_EQ(request ? request->messageRowId : std::nullopt, c.rowId) << c.what;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << c.what << ": " << problem.toStdString();
    }
}

TEST(OpenConversationRequest, ItsValuesAreNotTakenForTheLibraryPath)
{
    EXPECT_EQ(Startup::argumentPath({"larkvault", "--open-conversation", "ann@example.com", "--at-message", "7"}),
              std::nullopt);
    EXPECT_EQ(Startup::argumentPath({"larkvault", "--open-conversation", "chat42", "/copy/Messages"}),
              "/copy/Messages");
}
