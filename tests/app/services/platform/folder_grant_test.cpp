#include "services/platform/folder_grant.h"

#include "method_channel.h"
#include "support/event_loop.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace embedding;

namespace {

enum class HostAnswer { Text, Null, Error, NotImplemented, NoHandler };

// The host's grant channel as far as FolderGrant sees it.
class FakeHost {
public:
    explicit FakeHost(HostAnswer answer, QMap<QString, QString> grants = {}) : grants_(std::move(grants))
    {
        if (answer == HostAnswer::NoHandler)
            return;
        MethodChannel(&messenger, QStringLiteral("com.larkvault.app/grant"))
            .setMethodCallHandler([this, answer](const MethodCall &call, MethodResultReply reply) {
                if (call.method == QLatin1String("realHome"))
                    ++realHomeCalls;
                if (call.method == QLatin1String("resolve"))
                    resolvedArguments.push_back(call.arguments);
                switch (answer) {
                case HostAnswer::Null:
                    return reply.success();
                case HostAnswer::Error:
                    return reply.error("failed", "no");
                case HostAnswer::NotImplemented:
                    return reply.notImplemented();
                default:
                    break;
                }
                if (call.method == QLatin1String("realHome"))
                    return reply.success("/real/alice");
                const auto name = call.arguments.find("name")->toText().value_or(QString());
                reply.success(grants_.contains(name) ? EncodableValue(grants_.value(name))
                                                     : EncodableValue());
            });
    }

    LocalMessenger messenger;
    int realHomeCalls = 0;
    std::vector<EncodableValue> resolvedArguments;

private:
    QMap<QString, QString> grants_;
};

OptionalText await(const QFuture<OptionalText> &future)
{
    EXPECT_TRUE(waitFor(future));
    return future.resultCount() ? future.result() : OptionalText(QStringLiteral("<no result>"));
}

class FolderGrantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FolderGrant::reset();
        qputenv("HOME", "/env/home");
    }
    void TearDown() override
    {
        FolderGrant::reset();
        qputenv("HOME", savedHome);
    }

    const QByteArray savedHome = qgetenv("HOME");
};

} // namespace

TEST_F(FolderGrantTest, RealHomeFallsBackToHomeWhenTheHostCannotAnswer)
{
    struct Case {
        const char *what;
        std::optional<HostAnswer> host; // none: no messenger at all
        OptionalText expected;
    };
    const std::vector<Case> cases = {
        {"no messenger", std::nullopt, "/env/home"},
        {"no handler", HostAnswer::NoHandler, "/env/home"},
        {"host error", HostAnswer::Error, "/env/home"},
        {"not implemented", HostAnswer::NotImplemented, "/env/home"},
        {"null answer", HostAnswer::Null, "/env/home"},
        {"host answers", HostAnswer::Text, "/real/alice"},
    };
    for (const auto &c : cases) {
        FolderGrant::reset();
        std::optional<FakeHost> host;
        if (c.host) {
            host.emplace(*c.host);
            FolderGrant::setMessenger(&host->messenger);
        }
        EXPECT_EQ(await(FolderGrant::realHome()), c.expected) << c.what;
        FolderGrant::reset();
    }

    qunsetenv("HOME");
    EXPECT_EQ(await(FolderGrant::realHome()), std::nullopt);
    EXPECT_EQ(await(FolderGrant::homePathFor("messages")), std::nullopt);
}

TEST_F(FolderGrantTest, RealHomeAsksTheHostOnceForAllCallers)
{
    for (HostAnswer answer : {HostAnswer::Text, HostAnswer::Error}) {
        FolderGrant::reset();
        FakeHost host(answer);
        FolderGrant::setMessenger(&host.messenger);
        const OptionalText expected = answer == HostAnswer::Text ? "/real/alice" : "/env/home";

        // Several callers before the first answer arrives.
        std::vector<QFuture<OptionalText>> waiting;
        for (int i = 0; i < 4; ++i)
            waiting.push_back(FolderGrant::realHome());
        const auto messages = FolderGrant::homePathFor("messages");
        for (const auto &future : waiting)
            EXPECT_EQ(await(future), expected);
        EXPECT_EQ(await(messages), *expected + "/Library/Messages");

        // Later callers get the cached answer at once, even after HOME changed.
        qputenv("HOME", "/elsewhere");
        const auto later = FolderGrant::realHome();
        EXPECT_TRUE(later.isFinished());
        EXPECT_EQ(await(later), expected);
        qputenv("HOME", "/env/home");
        EXPECT_EQ(host.realHomeCalls, 1);
        FolderGrant::reset();
    }
}

TEST_F(FolderGrantTest, PathForPrefersAGrantOverTheHomeFolder)
{
    struct Case {
        const char *what;
        HostAnswer host;
        QString name;
        OptionalText expected;
    };
    const std::vector<Case> cases = {
        {"granted", HostAnswer::Text, "messages", "/Volumes/Backup/Messages"},
        {"not granted", HostAnswer::Text, "address-book",
         "/real/alice/Library/Application Support/AddressBook"},
        {"unknown name", HostAnswer::Text, "photos", std::nullopt},
        {"granted under an unknown name", HostAnswer::Text, "extra", "/granted/extra"},
        {"no host", HostAnswer::NoHandler, "messages", "/env/home/Library/Messages"},
        {"host failing", HostAnswer::Error, "messages", "/env/home/Library/Messages"},
        {"no host, unknown name", HostAnswer::NoHandler, "photos", std::nullopt},
    };
    for (const auto &c : cases) {
        FolderGrant::reset();
        FakeHost host(c.host, {{"messages", "/Volumes/Backup/Messages"}, {"extra", "/granted/extra"}});
        FolderGrant::setMessenger(&host.messenger);
        EXPECT_EQ(await(FolderGrant::pathFor(c.name)), c.expected) << c.what;
        if (c.host == HostAnswer::Text) {
            ASSERT_EQ(host.resolvedArguments.size(), 1u) << c.what;
            EXPECT_EQ(host.resolvedArguments[0], EncodableValue(EncodableMap{{"name", c.name}})) << c.what;
        }
        FolderGrant::reset();
    }
}

TEST_F(FolderGrantTest, HomePathForIgnoresGrants)
{
    FakeHost host(HostAnswer::Text, {{"messages", "/Volumes/Backup/Messages"}});
    FolderGrant::setMessenger(&host.messenger);
    EXPECT_EQ(await(FolderGrant::homePathFor("messages")), "/real/alice/Library/Messages");
    EXPECT_EQ(await(FolderGrant::resolve("messages")), "/Volumes/Backup/Messages");
    EXPECT_EQ(await(FolderGrant::resolve("address-book")), std::nullopt);
}
