#pragma once

#include "mklibrary/message_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace mklibrary {

// A group event as Messages stores it: item_type, group_action_type, share_status, the
// new name of a rename, and who the event names (other_handle).
struct GroupEventShape {
    enum class Other : quint8 { None, Member, Sender };
    int itemType = 0;
    int actionType = 0;
    int shareStatus = 0;
    std::optional<QString> title{};
    Other other = Other::None;
};
const QList<GroupEventShape> &groupEventShapes();

// A message sent by an app: its balloon_bundle_id, the name the application gives the
// app, the text of the row, and the readable parts of its payload (none for handwriting
// and Digital Touch).
struct AppMessageShape {
    QString bundleId;
    QString appName;
    QChar text;
    QString caption{};
    QString ldtext{};
    QString url{};
    bool isPoll = false;
};
const QList<AppMessageShape> &appMessageShapes();

// expressive_send_style_id values with the name the application gives each.
struct SendEffect {
    QString id;
    QString name;
};
const QList<SendEffect> &sendEffects();

// The emoji chosen for reactions of type 2006.
const QStringList &reactionEmoji();

// Turns everyday messages of iMessage conversations into reactions (about 8 % of a
// person's rows, 20 % of a group's), removals, stickers, poll votes, replies, group events
// and app messages, and marks some with a send effect or another service. Each variant
// appears early on, so that a small library holds every one.
void assignConversationKinds(QList<PlannedMessage> &plan, quint64 seed, bool oldSchema);

} // namespace mklibrary
