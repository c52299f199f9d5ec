#include "channel_registry.h"

#include "app_folders.h"
#include "contacts_channel.h"
#include "emoji_channel.h"
#include "grant_channel.h"
#include "method_channel.h"
#include "vision_channel.h"

using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodResultReply;

namespace {

template <typename Channel>
void install(embedding::BinaryMessenger *messenger, const char *name, Channel *channel)
{
    MethodChannel(messenger, QString::fromLatin1(name))
        .setMethodCallHandler([channel](const MethodCall &call, const MethodResultReply &reply) {
            channel->handle(call, reply);
        });
}

std::optional<QString> grantsFolder()
{
    const auto data = embedding::AppFolders::dataDir();
    if (!data)
        return std::nullopt;
    return *data + QStringLiteral("/grants");
}

} // namespace

ChannelRegistry::ChannelRegistry(embedding::BinaryMessenger *messenger, FolderPicker picker)
    : messenger_(messenger),
      emoji_(std::make_unique<EmojiChannel>()),
      vision_(std::make_unique<VisionChannel>()),
      grant_(std::make_unique<GrantChannel>(grantsFolder(), std::move(picker))),
      contacts_(std::make_unique<ContactsChannel>(ContactsChannel::defaultFolder()))
{
    install(messenger, kEmoji, emoji_.get());
    install(messenger, kVision, vision_.get());
    install(messenger, kGrant, grant_.get());
    install(messenger, kContacts, contacts_.get());
}

ChannelRegistry::~ChannelRegistry()
{
    // The handlers point at the channels below, which go next.
    for (const char *name : {kEmoji, kVision, kGrant, kContacts})
        MethodChannel(messenger_, QString::fromLatin1(name)).setMethodCallHandler(nullptr);
}

void ChannelRegistry::close()
{
    vision_->close();
}
