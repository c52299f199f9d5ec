#include "app/services/library_test_support.h"
#include "services/library/contact_lookup_service.h"
#include "services/library/database_service.h"

#include <QTimeZone>

using LibraryTest::resultOf;

namespace {

// Seconds since 2001 of a UTC date-time, as libraries from before 2017 stored dates.
qint64 oldDate(const QDateTime &utc)
{
    return utc.toSecsSinceEpoch() - 978307200;
}

// A library carried over from an old Mac: its first messages dated in seconds, the later
// ones in nanoseconds.
TEST(OldDatesTest, SecondsAndNanosecondsGiveTheRightDaysInOrderAndInRanges)
{
    const QDateTime first(QDate(2015, 5, 1), QTime(10, 0), QTimeZone::utc());
    const QDateTime second(QDate(2015, 5, 2), QTime(23, 30), QTimeZone::utc());
    const QDateTime third(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
    ChatDbFixture library;
    const qint64 alice = library.addHandle("+15555550100");
    const qint64 chat = library.addChat("+15555550100", {alice});
    library.addMessage(MessageSpec().text("third").from(alice).at(appleNanos(third)).inChat(chat));
    library.addMessage(MessageSpec().text("first").from(alice).at(oldDate(first)).inChat(chat));
    library.addMessage(MessageSpec().text("second").fromMe().at(oldDate(second)).inChat(chat));
    library.close();

    const DatabaseService service(library.databasePath());
    ContactLookupService contacts;
    const auto dates = [&](const std::optional<QDateTime> &start, const std::optional<QDateTime> &end) {
        QList<QDateTime> found;
        for (const Message &message : resultOf(service.getAllMessages(
                 {.key = "+15555550100", .chatRowId = chat, .isGroup = false, .start = start, .end = end}, false,
                 &contacts)))
            found.append(message.date.toUTC());
        return found;
    };
    EXPECT_EQ(dates(std::nullopt, std::nullopt), QList<QDateTime>({first, second, third}));

    const QDateTime day2(second.toLocalTime().date(), QTime(0, 0));
    EXPECT_EQ(dates(day2, day2), QList<QDateTime>({second})) << "one day of the old part";
    EXPECT_EQ(dates(day2, std::nullopt), QList<QDateTime>({second, third}));
    EXPECT_EQ(dates(std::nullopt, day2), QList<QDateTime>({first, second}));
    EXPECT_EQ(resultOf(service.conversationIdsBetween(day2, day2)), QSet<QString>({"+15555550100"}));

    const std::optional<Conversation> conversation = resultOf(service.getConversations()).value(0);
    ASSERT_TRUE(conversation && conversation->lastDate);
    EXPECT_EQ(conversation->lastDate->toUTC(), third);
}

} // namespace
