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

} // namespace
