#include "channel_registry.h"

#include "method_channel.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using embedding::EncodableMap;
using embedding::MethodChannel;
using embedding::MethodResult;

namespace {

// Quitting unregisters the channels before their objects go: a call that comes
// afterwards finds no handler instead of a channel that no longer exists.
TEST(ChannelRegistryTest, TheHandlersGoWithTheRegistry)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    embedding::LocalMessenger messenger;
    std::make_unique<ChannelRegistry>(&messenger, [](const FolderRequest &, FolderAnswer answer) {
        answer(std::nullopt);
    }).reset();
    qputenv("XDG_DATA_HOME", savedDataHome);

    const struct {
        const char *channel;
        const char *method;
    } calls[] = {
        {ChannelRegistry::kEmoji, "render"},
        {ChannelRegistry::kVision, "pdfText"},
        {ChannelRegistry::kGrant, "resolve"},
        {ChannelRegistry::kContacts, "fetch"},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.channel);
        const auto future = MethodChannel(&messenger, QString::fromLatin1(call.channel))
                                .invokeMethod(QString::fromLatin1(call.method),
                                              EncodableMap{{"path", "/nonexistent.pdf"}, {"name", "messages"}});
        ASSERT_TRUE(waitFor(future));
        EXPECT_EQ(future.result().kind, MethodResult::Kind::MissingPlugin);
    }
}

} // namespace
