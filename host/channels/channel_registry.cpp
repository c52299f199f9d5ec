#include "channel_registry.h"

#include "app_folders.h"
#include "grant_channel.h"
#include "method_channel.h"

using embedding::MethodChannel;

namespace {
void answerNotImplemented(const embedding::MethodCall &, const embedding::MethodResultReply &reply)
{
    reply.notImplemented();
}
} // namespace

ChannelRegistry::ChannelRegistry(embedding::BinaryMessenger *messenger)
    : grant_(std::make_unique<GrantChannel>(embedding::AppFolders::dataDir() + QStringLiteral("/grants")))
{
    MethodChannel(messenger, QString::fromLatin1(kEmoji)).setMethodCallHandler(answerNotImplemented);
    MethodChannel(messenger, QString::fromLatin1(kVision)).setMethodCallHandler(answerNotImplemented);
    MethodChannel(messenger, QString::fromLatin1(kGrant))
        .setMethodCallHandler([grant = grant_.get()](const auto &call, const auto &reply) {
            grant->handle(call, reply);
        });
    MethodChannel(messenger, QString::fromLatin1(kContacts)).setMethodCallHandler(answerNotImplemented);
}

ChannelRegistry::~ChannelRegistry() = default;
