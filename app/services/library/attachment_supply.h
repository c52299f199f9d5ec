#pragma once

#include <QString>

#include <memory>

// Attachment files that appear below a Messages folder only when first asked for: a phone
// backup keeps them under other names (and maybe encrypted) and writes each into its
// private folder on demand. Without a supply for a folder its files are simply there.
class AttachmentSupply {
public:
    virtual ~AttachmentSupply() = default;

    // Makes messagesFolder/relativePath present when the source holds that file; false
    // when it does not or may not (the file then counts as missing). Any thread.
    virtual bool provide(const QString &relativePath) const = 0;

    // One supply per Messages folder; installing nullptr removes it. Any thread.
    static void install(const QString &messagesFolder, std::shared_ptr<const AttachmentSupply> supply);
    static std::shared_ptr<const AttachmentSupply> forFolder(const QString &messagesFolder);
};
