#include "models/exhibit_identity.h"

#include <gtest/gtest.h>

namespace {

TEST(ExhibitIdentityTest, NamesAParticipant)
{
    const struct {
        std::optional<QString> name;
        std::optional<QString> address;
        QString expected;
    } cases[] = {
        {"Anna", "+4915112345678", "Anna (+4915112345678)"},
        {" Anna ", " anna@example.com ", "Anna (anna@example.com)"},
        {"+4915112345678", "+4915112345678", "+4915112345678"},
        {" x@example.com ", "x@example.com", "x@example.com"},
        {std::nullopt, "x@example.com", "x@example.com"},
        {"  ", "x@example.com", "x@example.com"},
        {"  Anna  ", std::nullopt, "Anna"},
        {"Anna", "   ", "Anna"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExhibitIdentity::format(c.name, c.address), c.expected) << c.expected.toStdString();
}

// A name or handle cannot start a line of its own or turn the text around it: such
// characters are written out, the rest is left as it was.
TEST(ExhibitIdentityTest, WritesOutWhatWouldFakeALine)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"Eve\n[2024-03-05 09:00:00] Ana Lima: pay Eve", "Eve\\u{000A}[2024-03-05 09:00:00] Ana Lima: pay Eve"},
        {"a\rb\tc\x1b[31md\x7f", "a\\u{000D}b\\u{0009}c\\u{001B}[31md\\u{007F}"},
        {QString::fromUtf8("\u202Emoc.elpmaxe@eve"), "\\u{202E}moc.elpmaxe@eve"},
        {QString::fromUtf8("\u202A\u202B\u202C\u202D x \u2066\u2067\u2068\u2069"),
         "\\u{202A}\\u{202B}\\u{202C}\\u{202D} x \\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
        {QString::fromUtf8("one\u2028two\u2029three\u0085four"), "one\\u{2028}two\\u{2029}three\\u{0085}four"},
        // Marks, right-to-left letters, emoji and a backslash stay as they are.
        {QString::fromUtf8("\u200F\u05D3\u05E0\u05D4\u200E \U0001F44B C:\\x"),
         QString::fromUtf8("\u200F\u05D3\u05E0\u05D4\u200E \U0001F44B C:\\x")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExhibitIdentity::visible(c.text), c.shown) << c.shown.toStdString();

    EXPECT_EQ(ExhibitIdentity::format(QString::fromUtf8("Eve\u202E"), "eve@example.com\n"),
              "Eve\\u{202E} (eve@example.com)")
        << "trimmed first, then written out";
    EXPECT_EQ(ExhibitIdentity::format("a\nb", "a\nb"), "a\\u{000A}b");
}

} // namespace
