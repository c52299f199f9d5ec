#include "models/search_filter.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const SearchFilter alice = SearchFilter::fromPerson("+15550001", "Alice");
const SearchFilter family = SearchFilter::inConversation("chat42", "Family");
const SearchFilter march = SearchFilter::dateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
const SearchFilter july = SearchFilter::dateRange(QDate(2024, 7, 3), QDate(2024, 8, 15));

QStringList labels(const SearchFilterSet &set)
{
    QStringList labels;
    for (const SearchFilter &filter : set.filters())
        labels.append(filter.label());
    return labels;
}

} // namespace

TEST(SearchFilterSetTest, AddKeepsOneFilterPerSlotWithTheNewestLast)
{
    const SearchFilterSet personAndRange = SearchFilterSet().add(alice).add(march);
    struct Case {
        const char *what;
        SearchFilterSet set;
        QStringList expected;
    } cases[] = {
        {"a conversation replaces the person and goes last",
         personAndRange.add(family),
         {"Dates: 1/03/2024 - 31/03/2024", "In: Family"}},
        {"a second range replaces the first",
         personAndRange.add(july),
         {"From: Alice", "Dates: 3/07/2024 - 15/08/2024"}},
        {"a person replaces a conversation", SearchFilterSet().add(family).add(alice), {"From: Alice"}},
        {"removing by handle id, whatever the name",
         personAndRange.remove(SearchFilter::fromPerson("+15550001", "Someone else")),
         {"Dates: 1/03/2024 - 31/03/2024"}},
        {"removing any range removes the range", personAndRange.remove(july), {"From: Alice"}},
        {"removing a filter not held changes nothing",
         personAndRange.remove(family),
         {"From: Alice", "Dates: 1/03/2024 - 31/03/2024"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(labels(c.set), c.expected) << c.what;
    EXPECT_EQ(personAndRange.remove(family), personAndRange);
}

TEST(SearchFilterSetTest, ReadsScopeAndRange)
{
    const SearchFilterSet onlyRange = SearchFilterSet().add(march);
    EXPECT_FALSE(onlyRange.scopeHandleId());
    EXPECT_EQ(onlyRange.dateRange()->start(), QDate(2024, 3, 1));
    EXPECT_EQ(onlyRange.add(family).scopeHandleId(), "chat42");
    EXPECT_TRUE(SearchFilterSet().isEmpty());
    EXPECT_FALSE(SearchFilterSet().dateRange());
}

TEST(SearchFilterTest, EqualityIsKindAndId)
{
    EXPECT_EQ(march, july);
    EXPECT_EQ(alice, SearchFilter::fromPerson("+15550001", "Al"));
    EXPECT_FALSE(alice == SearchFilter::inConversation("+15550001", "Alice"));
    EXPECT_EQ(march.toString(), "SearchFilter(Dates: 1/03/2024 - 31/03/2024, date-range)");
}

TEST(SearchFilterTest, RangeTextPadsTheMonthOnly)
{
    EXPECT_EQ(SearchFilter::dateRange(QDate(2025, 1, 5), QDate(2025, 11, 25)).value(),
              "5/01/2025 - 25/11/2025");
}

TEST(SearchFilterTest, LabelInFollowsTheLocaleWhileLabelDoesNot)
{
    EXPECT_EQ(july.labelIn("en_US"), "Dates: 7/3/2024 - 8/15/2024");
    EXPECT_EQ(july.labelIn("de_DE"), "Dates: 3.7.2024 - 15.8.2024");
    EXPECT_EQ(july.labelIn("xx_YY"), july.labelIn("en_US")) << "an unknown locale falls back";
    EXPECT_EQ(alice.labelIn("de_DE"), "From: Alice");
    EXPECT_EQ(july.label(), "Dates: 3/07/2024 - 15/08/2024");
}
