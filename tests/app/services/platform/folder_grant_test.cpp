#include "services/platform/folder_grant.h"

#include "method_channel.h"
#include "support/event_loop.h"

#include "support/qt_print.h"
#include "support/scoped_env.h"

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
                if (call.method != QLatin1String("realHome"))
                    calls.push_back({call.method, call.arguments});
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
    std::vector<std::pair<QString, EncodableValue>> calls; // every call but realHome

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
    const ScopedEnv home{"HOME", "/env/home"};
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
        std::optional<FakeHost> host;
        if (c.host)
            host.emplace(*c.host);
        const FolderGrant folders(host ? &host->messenger : nullptr);
        EXPECT_EQ(await(folders.realHome()), c.expected) << c.what;
    }

    const ScopedEnv noHome("HOME", std::nullopt);
    const FolderGrant folders(nullptr);
    EXPECT_EQ(await(folders.realHome()), std::nullopt);
    EXPECT_EQ(await(folders.homePathFor("messages")), std::nullopt);
}

TEST_F(FolderGrantTest, RealHomeAsksTheHostOnceForAllCallers)
{
    for (HostAnswer answer : {HostAnswer::Text, HostAnswer::Error}) {
        FakeHost host(answer);
        const FolderGrant folders(&host.messenger);
        const FolderGrant copy = folders; // copies share what the host said
        const OptionalText expected = answer == HostAnswer::Text ? "/real/alice" : "/env/home";

        // Several callers before the first answer arrives.
        std::vector<QFuture<OptionalText>> waiting;
        for (int i = 0; i < 4; ++i)
            waiting.push_back(folders.realHome());
        const auto messages = copy.homePathFor("messages");
        for (const auto &future : waiting)
            EXPECT_EQ(await(future), expected);
        EXPECT_EQ(await(messages), *expected + "/Library/Messages");

        // Later callers get the cached answer at once, even after HOME changed.
        const ScopedEnv elsewhere("HOME", "/elsewhere");
        const auto later = copy.realHome();
        EXPECT_TRUE(later.isFinished());
        EXPECT_EQ(await(later), expected);
        EXPECT_EQ(host.realHomeCalls, 1);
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
        FakeHost host(c.host, {{"messages", "/Volumes/Backup/Messages"}, {"extra", "/granted/extra"}});
        const FolderGrant folders(&host.messenger);
        EXPECT_EQ(await(folders.pathFor(c.name)), c.expected) << c.what;
        if (c.host == HostAnswer::Text) {
            ASSERT_EQ(host.calls.size(), 1u) << c.what;
            EXPECT_EQ(host.calls[0].first, "resolve") << c.what;
            EXPECT_EQ(host.calls[0].second, EncodableValue(EncodableMap{{"name", c.name}})) << c.what;
        }
    }
}

TEST_F(FolderGrantTest, HomePathForIgnoresGrants)
{
    FakeHost host(HostAnswer::Text, {{"messages", "/Volumes/Backup/Messages"}});
    const FolderGrant folders(&host.messenger);
    EXPECT_EQ(await(folders.homePathFor("messages")), "/real/alice/Library/Messages");
    EXPECT_EQ(await(folders.resolve("messages")), "/Volumes/Backup/Messages");
    EXPECT_EQ(await(folders.resolve("address-book")), std::nullopt);
}

TEST_F(FolderGrantTest, RequestAnswersTheChosenFolderOrNone)
{
    const struct {
        const char *what;
        HostAnswer host;
        OptionalText expected;
    } cases[] = {
        {"chosen", HostAnswer::Text, "/Volumes/Backup/Messages"},
        {"cancelled", HostAnswer::Null, std::nullopt},
        {"host error", HostAnswer::Error, std::nullopt},
        {"not implemented", HostAnswer::NotImplemented, std::nullopt},
        {"no host", HostAnswer::NoHandler, std::nullopt},
    };
    for (const auto &c : cases) {
        FakeHost host(c.host, {{"messages", "/Volumes/Backup/Messages"}});
        EXPECT_EQ(await(FolderGrant(&host.messenger).request("messages")), c.expected) << c.what;
        if (c.host != HostAnswer::NoHandler) {
            ASSERT_EQ(host.calls.size(), 1u) << c.what;
            EXPECT_EQ(host.calls[0].first, "request") << c.what;
            EXPECT_EQ(host.calls[0].second, EncodableValue(EncodableMap{{"name", "messages"}})) << c.what;
        }
    }
    EXPECT_EQ(await(FolderGrant(nullptr).request("messages")), std::nullopt) << "no messenger";
}
