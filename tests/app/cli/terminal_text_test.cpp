#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalTextTest, ControlCharactersAreShownNotSent)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("Ann Smith"), QStringLiteral("Ann Smith")},
        {QStringLiteral("\x1b]0;owned\x07" "Ann"), QStringLiteral("\\x1b]0;owned\\x07Ann")},
        {QStringLiteral("\x1b[2J\r\nBob"), QStringLiteral("\\x1b[2J\\x0d\\x0aBob")},
        {QString(QChar(0x9b)) + QStringLiteral("31m"), QStringLiteral("\\x9b31m")}, // C1 introducer
        {QStringLiteral("Zoë 🎉 +1 555"), QStringLiteral("Zoë 🎉 +1 555")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TerminalText::printable(c.text), c.shown);
}

} // namespace
