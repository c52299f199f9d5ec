#pragma once

#include "models/message_extras.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Messages sent by an app (balloon_bundle_id): which app, and what its payload says.
// Link previews are balloons too, but are shown as links.
namespace AppCards {

inline constexpr const char *kLinkBalloon = "com.apple.messages.URLBalloonProvider";

// Whether the bundle id names an app message rather than a plain message or a link.
bool isAppMessage(const std::optional<QString> &bundleId);

// The card: the app's name from the bundle id, the caption from the payload's keyed
// archive ("caption", else "ldtext") and its address ("URL"). Never throws: a payload
// that cannot be read gives a card without a caption.
AppCard read(const QString &bundleId, const std::optional<QByteArray> &payload);

} // namespace AppCards
