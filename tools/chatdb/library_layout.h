#pragma once

#include <QString>

namespace chatdb {

// Where a synthetic library puts its files below a root folder. The layout mirrors a
// home folder, so that both ways the application resolves "~/Library/Messages/…" work:
// against the database's own folder (its path ends in /Library/Messages/chat.db) and
// against HOME set to the root.
struct LibraryLayout {
    QString root;

    QString messagesFolder() const { return root + QStringLiteral("/Library/Messages"); }
    QString database() const { return messagesFolder() + QStringLiteral("/chat.db"); }
    QString attachmentsFolder() const { return messagesFolder() + QStringLiteral("/Attachments"); }
    QString stickerCacheFolder() const { return messagesFolder() + QStringLiteral("/StickerCache"); }
    QString addressBookFolder() const
    {
        return root + QStringLiteral("/Library/Application Support/AddressBook");
    }
    QString manifest() const { return root + QStringLiteral("/manifest.json"); }

    // The file on disk for a stored "~/Library/Messages/…" attachment name.
    QString fileFor(const QString &storedFilename) const
    {
        return root + QStringLiteral("/") + storedFilename.mid(2);
    }
};

} // namespace chatdb
