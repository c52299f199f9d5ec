// Which conversations can be handed over, the address they are opened with, and the
// application name read from a desktop entry.
#include "services/platform/messages_handoff.h"
#include "services/platform/shell.h"
#include "support/event_loop.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MessagesHandoff, ReplyTarget)
{
    struct Case {
        const char *name;
        Handle handle;
        bool hasTarget;
    };
    const Case cases[] = {
        {"phone number over SMS", {.id = "+15551234567", .service = "SMS"}, true},
        {"group", {.id = "chat123", .service = "iMessage", .displayName = "Trip", .isGroup = true}, false},
        {"chat identifier", {.id = "chat123456", .service = "iMessage"}, false},
        {"e-mail address that begins like one", {.id = "chat1@example.com", .service = "iMessage"}, true},
        {"word that begins with chat", {.id = "chatty", .service = "iMessage"}, true},
        {"blank identifier", {.id = "  ", .service = "iMessage"}, false},
        {"blank service", {.id = "ann@example.com", .service = " "}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessagesHandoff::replyTargetFor(c.handle).has_value(), c.hasTarget) << c.name;
}

TEST(MessagesHandoff, AddressBySchemeAndIdentifier)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"+15551234567", "SMS", "sms:+15551234567"},
        {"ann@example.com", " iMessage ", "imessage:ann@example.com"},
        {"ann@example.com", "IMESSAGE", "imessage:ann@example.com"},
        {"+44 20 7946", "RCS", "sms:+44%2020%207946"},
    };
    for (const auto &[id, service, url] : cases)
        EXPECT_EQ(MessagesHandoff::urlFor(id, service), url) << id << " " << service;
}

TEST(MessagesHandoff, NameOfADesktopEntry)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Chat Pad\nName[de]=Plauder\n", "Chat Pad"},
        {"[Desktop Action new]\nName=New Window\n[Desktop Entry]\nName=Texter\n", "Texter"},
        {"[Desktop Entry]\nName=\n", std::nullopt},
        {"Name=Loose\n", std::nullopt},
    };
    for (const auto &[text, name] : cases)
        EXPECT_EQ(MessagesHandoff::desktopEntryName(text), name) << text;
}

// xdg-mime is asked with an argument list; its answer names the entry read from the
// applications folder.
TEST(MessagesHandoff, DesktopHandlerFromXdgMime)
{
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath("applications"));
    QFile entry(data.filePath("applications/texter.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Texter\nExec=texter %u\n");
    entry.close();
    ScopedEnv dataDirs("XDG_DATA_DIRS", data.path().toUtf8());
    ScopedEnv dataHome("XDG_DATA_HOME", data.filePath("nothing").toUtf8());

    QList<QStringList> calls;
    QString answer = "texter.desktop\n";
    Shell::setRunners({}, [&](const QString &program, const QStringList &arguments) {
        calls.append(QStringList{program} + arguments);
        return QtFuture::makeReadyFuture(ProcessResult{.exitCode = 0, .standardOutput = answer, .standardError = {}, .startError = std::nullopt});
    });
    auto found = MessagesHandoff::desktopHandler("sms");
    ASSERT_TRUE(waitFor(found));
    EXPECT_EQ(found.result(), "Texter");
    EXPECT_EQ(calls, (QList<QStringList>{{"xdg-mime", "query", "default", "x-scheme-handler/sms"}}));

    answer = "\n"; // no handler
    auto none = MessagesHandoff::desktopHandler("imessage");
    ASSERT_TRUE(waitFor(none));
    EXPECT_EQ(none.result(), std::nullopt);
    Shell::setRunners({}, {});
}

} // namespace
