#pragma once

#include "binary_messenger.h"
#include "folder_dialog.h"

#include <memory>

class ContactsChannel;
class EmojiChannel;
class GrantChannel;
class VisionChannel;

// Installs the four channel handlers of the host, in their fixed order, and
// removes them when it goes. The grants live under the application's data
// folder; the folder picker is the real dialog unless a test stands in for the user.
class ChannelRegistry {
public:
    explicit ChannelRegistry(embedding::BinaryMessenger *messenger,
                             FolderPicker picker = pickFolderWithDialog);
    ~ChannelRegistry();

    // For quitting: long work stops early and calls still queued are dropped, so
    // that the calls in flight are answered soon.
    void close();

    static constexpr const char *kEmoji = "com.larkvault.app/emoji";
    static constexpr const char *kVision = "com.larkvault.app/vision";
    static constexpr const char *kGrant = "com.larkvault.app/grant";
    static constexpr const char *kContacts = "com.larkvault.app/contacts";

private:
    embedding::BinaryMessenger *messenger_;
    std::unique_ptr<EmojiChannel> emoji_;
    std::unique_ptr<VisionChannel> vision_;
    std::unique_ptr<GrantChannel> grant_;
    std::unique_ptr<ContactsChannel> contacts_;
};
