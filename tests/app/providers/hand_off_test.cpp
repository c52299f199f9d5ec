// The reply command follows the open conversation: offered only with a handler for
// its scheme, named after that handler, looked up once per scheme.
#include "providers/hand_off.h"
#include "support/event_loop.h"

#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handOff.setHandlerLookup([this](const QString &scheme) {
            asked.append(scheme);
            return QtFuture::makeReadyFuture(handlers.value(scheme));
        });
        handOff.setOpener([this](const QString &url) { opened.append(url); });
    }
    void follow(const Handle &handle)
    {
        handOff.follow(handle);
        QCoreApplication::processEvents();
    }

    QHash<QString, std::optional<QString>> handlers{{"imessage", "Texter"}, {"sms", std::nullopt}};
    QStringList asked;
    QStringList opened;
    HandOff handOff{nullptr};
};

TEST_F(HandOffTest, NamesTheHandlerOfTheConversationsScheme)
{
    follow({.id = "ann@example.com", .service = "iMessage"});
    ASSERT_TRUE(handOff.available());
    EXPECT_EQ(handOff.menuText(), "Reply in Texter\u2026");
    EXPECT_EQ(handOff.title(), "Reply in Texter");
    EXPECT_EQ(handOff.confirmText(), "Open Texter");
    EXPECT_TRUE(handOff.message().startsWith("This leaves Larkvault and opens the conversation in Texter. It opens "
                                             "the thread, not this message \u2014 Texter cannot be pointed"));

    QSignalSpy confirm(&handOff, &HandOff::confirmationRequested);
    handOff.requestConfirmation();
    EXPECT_EQ(confirm.size(), 1);
    EXPECT_TRUE(opened.isEmpty()) << "asking opens nothing";
    handOff.handOff();
    EXPECT_EQ(opened, QStringList{"imessage:ann@example.com"});
}

TEST_F(HandOffTest, NoHandlerOrNoTargetOffersNothing)
{
    QSignalSpy confirm(&handOff, &HandOff::confirmationRequested);
    const Handle withoutHandler{.id = "+15551234567", .service = "SMS"};
    const Handle group{.id = "chat77", .service = "iMessage", .displayName = "Trip", .isGroup = true};
    for (const Handle &handle : {withoutHandler, group}) {
        follow(handle);
        EXPECT_FALSE(handOff.available()) << handle.id.toStdString();
        handOff.requestConfirmation();
        handOff.handOff();
    }
    handOff.follow(std::nullopt);
    EXPECT_FALSE(handOff.available());
    EXPECT_EQ(confirm.size(), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(asked, QStringList{"sms"}) << "a group asks nothing";
}

TEST_F(HandOffTest, EachSchemeIsLookedUpOnce)
{
    follow({.id = "ann@example.com", .service = "iMessage"});
    follow({.id = "+15551234567", .service = "SMS"});
    follow({.id = "bob@example.com", .service = "iMessage"});
    EXPECT_TRUE(handOff.available());
    follow({.id = "+15550000000", .service = "SMS"});
    EXPECT_FALSE(handOff.available());
    EXPECT_EQ(asked, (QStringList{"imessage", "sms"}));
}

// An answer that arrives after the user moved on applies to the conversation now open.
TEST_F(HandOffTest, ALateAnswerServesTheConversationNowOpen)
{
    QPromise<std::optional<QString>> pending;
    handOff.setHandlerLookup([&](const QString &) { return pending.future(); });
    follow({.id = "ann@example.com", .service = "iMessage"});
    EXPECT_FALSE(handOff.available());
    follow({.id = "chat9", .service = "iMessage", .displayName = "G", .isGroup = true});
    pending.start();
    pending.addResult(QStringLiteral("Texter"));
    pending.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(handOff.available()) << "the group open now has no reply";
    follow({.id = "bob@example.com", .service = "iMessage"});
    EXPECT_TRUE(handOff.available()) << "the answer was kept for the scheme";
}

} // namespace
