#pragma once

#include "binary_messenger.h"

#include <memory>

class GrantChannel;

// Installs the four channel handlers of the host, in their fixed order.
class ChannelRegistry {
public:
    explicit ChannelRegistry(embedding::BinaryMessenger *messenger);
    ~ChannelRegistry();

    static constexpr const char *kEmoji = "com.larkvault.app/emoji";
    static constexpr const char *kVision = "com.larkvault.app/vision";
    static constexpr const char *kGrant = "com.larkvault.app/grant";
    static constexpr const char *kContacts = "com.larkvault.app/contacts";

private:
    std::unique_ptr<GrantChannel> grant_;
};
