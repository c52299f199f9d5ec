#pragma once

#include "models/handle.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

// Handing a one-to-one conversation over to the desktop's messaging application: the
// address it is opened with, and which application (if any) takes that address.
class MessagesHandoff {
public:
    // The application that opens addresses of a scheme ("sms", "imessage"): the Name of
    // its desktop entry; none when the desktop has no handler.
    using HandlerLookup = std::function<QFuture<std::optional<QString>>(const QString &scheme)>;

    // None for a group, a blank identifier, a chat identifier ("chat" and a digit,
    // without "@") or a blank service.
    static std::optional<Handle> replyTargetFor(const Handle &handle);
    // "imessage" for the iMessage service (any case, spaces around), else "sms".
    static QString schemeFor(const QString &service);
    static QString urlFor(const QString &handleId, const QString &service);

    // Asks xdg-mime for the scheme's default handler and reads its desktop entry.
    static QFuture<std::optional<QString>> desktopHandler(const QString &scheme);
    // The Name of the [Desktop Entry] group of a desktop entry's text; none without one.
    static std::optional<QString> desktopEntryName(const QString &entryText);
};
