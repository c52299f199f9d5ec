#include "services/library/phone_search.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(PhoneSearchTest, DigitsAndVariants)
{
    EXPECT_EQ(PhoneSearch::digitsOf(u"+49 (030) 12-34\u0663"_qs), QString("490301234"));
    EXPECT_EQ(PhoneSearch::variantsOf("0301234"), QStringList({"0301234", "301234"}));
    EXPECT_EQ(PhoneSearch::variantsOf("0"), QStringList({"0"}));
    EXPECT_EQ(PhoneSearch::variantsOf("4930"), QStringList({"4930"}));
}

TEST(PhoneSearchTest, MatchesNumbersWhateverTheirForm)
{
    const struct {
        const char *address;
        QString query;
        bool expected;
    } cases[] = {
        {"+4930123456789", "030 1234 56789", true},  // trunk zero typed, country code stored
        {"030123456789", "+49 30 1234 56789", true}, // country code typed, trunk zero stored
        {"+14155550172", "555-0172", true},
        {"+14155550172", "555", true},           // a fragment of 3 digits
        {"+14155550172", "55", false},           // too few digits
        {"+14155550172", "415 555 O172", false}, // a letter
        {"+14155550172", u"\u00e9 4155550172"_qs, false},
        {"+14155550172", "\"4155550172\"", false},
        {"+14155550172", u"\u201E4155550172"_qs, false},
        {"someone@example.com", "123", false}, // no digits stored
        {"12345", "+1 12345 999", false},      // short stored numbers are not found inside
        {"123456", "9912345699", false},
        {"1234567", "991234567", true}, // seven digits are
        {"12345", "234", true},
        {"+1 (415) 555-0172", "(415) 555-0172", true},
        {"+14155550172", "415 555 0199", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneSearch::matches(c.address, c.query), c.expected)
            << c.address << " / " << c.query.toStdString();
}

} // namespace
