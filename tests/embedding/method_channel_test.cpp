#include "method_channel.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <functional>
#include <thread>

using namespace embedding;
using Kind = MethodResult::Kind;

namespace {

const QString kChannel = QStringLiteral("test/channel");

MethodResult call(BinaryMessenger *messenger, const EncodableValue &arguments = {})
{
    auto future = MethodChannel(messenger, kChannel).invokeMethod(QStringLiteral("ask"), arguments);
    EXPECT_TRUE(waitFor(future));
    EXPECT_EQ(future.resultCount(), 1);
    return future.resultCount() == 1 ? future.result() : MethodResult::error("no result");
}

// Sends raw bytes and runs the event loop until the reply came.
struct RawReply {
    bool answered = false;
    bool answeredDuringSend = false; // delivery must wait for the event loop
    QThread *thread = nullptr;
    std::optional<QByteArray> bytes;
};

std::shared_ptr<RawReply> send(LocalMessenger &messenger, const QByteArray &message)
{
    auto reply = std::make_shared<RawReply>();
    messenger.send(kChannel, message, [reply](std::optional<QByteArray> bytes) {
        reply->answered = true;
        reply->thread = QThread::currentThread();
        reply->bytes = std::move(bytes);
    });
    reply->answeredDuringSend = reply->answered;
    QDeadlineTimer deadline(10000);
    while (!reply->answered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return reply;
}

// A messenger that loses every message, as one torn down in the middle of a call would.
class LosingMessenger : public BinaryMessenger {
public:
    void send(const QString &, const QByteArray &, BinaryReply) override {}
    void setMessageHandler(const QString &, BinaryMessageHandler) override {}
};

} // namespace

TEST(MethodChannel, CallWithoutHandlerIsAMissingPlugin)
{
    LocalMessenger messenger;
    EXPECT_EQ(call(&messenger).kind, Kind::MissingPlugin);
    EXPECT_EQ(call(nullptr).kind, Kind::MissingPlugin);

    MethodChannel channel(&messenger, kChannel);
    channel.setMethodCallHandler([](const MethodCall &, MethodResultReply reply) { reply.success(1); });
    EXPECT_EQ(call(&messenger).kind, Kind::Success);
    channel.setMethodCallHandler(nullptr);
    EXPECT_EQ(call(&messenger).kind, Kind::MissingPlugin);

    MethodChannel(nullptr, kChannel).setMethodCallHandler(nullptr); // nothing to install on
}

TEST(MethodChannel, LostReplyCountsAsMissingPlugin)
{
    LosingMessenger losing;
    EXPECT_EQ(call(&losing).kind, Kind::MissingPlugin);

    auto *local = new LocalMessenger;
    MethodChannel(local, kChannel).setMethodCallHandler([](const MethodCall &, MethodResultReply r) {
        r.success(1);
    });
    auto future = MethodChannel(local, kChannel).invokeMethod(QStringLiteral("ask"));
    delete local; // before the call was delivered
    ASSERT_TRUE(waitFor(future));
    ASSERT_EQ(future.resultCount(), 1);
    EXPECT_EQ(future.result().kind, Kind::MissingPlugin);
}

TEST(MethodChannel, HandlerAnswersArrive)
{
    struct Case {
        const char *what;
        std::function<void(const MethodCall &, MethodResultReply)> handler;
        Kind kind;
        EncodableValue value;
        QString errorCode;
    };
    const EncodableValue arguments = EncodableMap{{"name", "messages"}, {"size", std::int64_t(1) << 40}};
    const std::vector<Case> cases = {
        {"echoes its arguments",
         [](const MethodCall &c, MethodResultReply r) { r.success(c.arguments); },
         Kind::Success,
         arguments,
         {}},
        {"answers the method name",
         [](const MethodCall &c, MethodResultReply r) { r.success(c.method); },
         Kind::Success,
         "ask",
         {}},
        {"error",
         [](const MethodCall &, MethodResultReply r) { r.error("denied", "no", 4); },
         Kind::Error,
         {},
         "denied"},
        {"not implemented",
         [](const MethodCall &, MethodResultReply r) { r.notImplemented(); },
         Kind::NotImplemented,
         {},
         {}},
        {"drops the reply unanswered",
         [](const MethodCall &, MethodResultReply) {},
         Kind::NotImplemented,
         {},
         {}},
        {"answers twice, the first wins",
         [](const MethodCall &, MethodResultReply r) {
             MethodResultReply copy = r;
             copy.success("first");
             r.error("second");
         },
         Kind::Success,
         "first",
         {}},
    };
    for (const auto &c : cases) {
        LocalMessenger messenger;
        MethodChannel(&messenger, kChannel).setMethodCallHandler(c.handler);
        const MethodResult result = call(&messenger, arguments);
        EXPECT_EQ(result.kind, c.kind) << c.what;
        EXPECT_EQ(result.value, c.value) << c.what;
        EXPECT_EQ(result.errorCode, c.errorCode) << c.what;
    }
}

TEST(MethodChannel, LateAnswerFromAnotherThreadArrivesOnTheMessengersThread)
{
    LocalMessenger messenger;
    std::thread worker;
    MethodChannel(&messenger, kChannel)
        .setMethodCallHandler([&](const MethodCall &, MethodResultReply reply) {
            worker = std::thread([reply] { reply.success("late"); });
        });

    const auto reply = send(messenger, StandardMethodCodec::encodeMethodCall({"ask", {}}));
    if (worker.joinable())
        worker.join();
    EXPECT_FALSE(reply->answeredDuringSend);
    ASSERT_TRUE(reply->answered);
    EXPECT_EQ(reply->thread, messenger.thread());
    ASSERT_TRUE(reply->bytes);
    EXPECT_EQ(StandardMethodCodec::decodeReply(*reply->bytes).value, EncodableValue("late"));
}

TEST(MethodChannel, UndecodableCallGetsNotImplemented)
{
    LocalMessenger messenger;
    bool handlerRan = false;
    MethodChannel(&messenger, kChannel)
        .setMethodCallHandler([&](const MethodCall &, MethodResultReply reply) {
            handlerRan = true;
            reply.success();
        });
    const auto reply = send(messenger, QByteArray("\x07\x09garbage", 9));
    ASSERT_TRUE(reply->answered);
    EXPECT_FALSE(handlerRan);
    ASSERT_TRUE(reply->bytes);
    EXPECT_EQ(StandardMethodCodec::decodeReply(*reply->bytes).kind, Kind::NotImplemented);
}
