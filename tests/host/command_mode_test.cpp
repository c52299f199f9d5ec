#include "command_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandModeTest, AWindowStartsOnlyWithKnownOptionsAndTheirValues)
{
    const struct {
        std::vector<const char *> arguments;
        bool valid;
        const char *complaint; // the first line on standard error
    } cases[] = {
        {{}, true, ""},
        {{"/home/a/Library/Messages"}, true, ""},
        {{"--quit-after-first-frame", "/l/chat.db"}, true, ""},
        {{"--open-conversation", "+15555550100", "--at-message", "12"}, true, ""},
        // A value that looks like an option is still the value.
        {{"--open-conversation", "--x"}, true, ""},
        // Qt's own options take one dash and are Qt's to judge.
        {{"-platform", "offscreen", "-reverse"}, true, ""},
        {{"--colour", "red"}, false, "larkvault: unknown option --colour"},
        {{"/l/chat.db", "--quit-after-first-frame", "--verbose"}, false, "larkvault: unknown option --verbose"},
        {{"--"}, false, "larkvault: unknown option --"},
        {{"--open-conversation"}, false, "larkvault: a value is missing after --open-conversation"},
        {{"--open-conversation", "k", "--at-message"}, false, "larkvault: a value is missing after --at-message"},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv{"larkvault"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        testing::internal::CaptureStderr();
        const bool valid = CommandMode::windowArgumentsAreValid(static_cast<int>(argv.size()), argv.data());
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string shown = argv.size() > 1 ? argv[1] : "(none)";
        EXPECT_EQ(valid, c.valid) << shown;
        EXPECT_EQ(err.substr(0, err.find('\n')), c.complaint) << shown;
        if (!c.valid) {
            EXPECT_NE(err.find("\nUsage: larkvault "), std::string::npos) << err;
        }
    }
}

} // namespace
