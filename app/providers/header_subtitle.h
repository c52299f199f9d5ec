#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The line under the open conversation's name: who is in it, then how many messages
// are loaded ("200+ messages" while more may exist).
namespace HeaderSubtitle {

// identities: (handle, name) per participant of a group.
QString text(const QString &displayName, const QString &handleId, bool hasMore, bool isGroup, int count,
             const QList<QPair<QString, QString>> &identities);

} // namespace HeaderSubtitle
