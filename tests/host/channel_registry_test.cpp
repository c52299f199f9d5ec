#include "channel_fixture.h"

using embedding::EncodableMap;
using embedding::MethodResult;

namespace {

using ChannelRegistryTest = ChannelFixture;

// Quitting unregisters the channels before their objects go: a call that comes
// afterwards finds no handler instead of a channel that no longer exists.
TEST_F(ChannelRegistryTest, TheHandlersGoWithTheRegistry)
{
    stopHost();
    const struct {
        const char *channel;
        const char *method;
    } calls[] = {
        {ChannelRegistry::kEmoji, "render"},
        {ChannelRegistry::kVision, "pdfText"},
        {ChannelRegistry::kGrant, "resolve"},
        {ChannelRegistry::kContacts, "fetch"},
    };
    for (const auto &c : calls) {
        const MethodResult result = call(c.channel, QString::fromLatin1(c.method),
                                         EncodableMap{{"path", "/nonexistent.pdf"}, {"name", "messages"}});
        EXPECT_EQ(result.kind, MethodResult::Kind::MissingPlugin) << c.channel;
    }
}

} // namespace
