#include "header_subtitle.h"

#include <QStringList>

namespace HeaderSubtitle {

QString text(const QString &displayName, const QString &handleId, bool hasMore, bool isGroup, int count,
             const QList<QPair<QString, QString>> &identities)
{
    const QString countText = QString::number(count) + (hasMore ? QStringLiteral("+") : QString())
                              + QStringLiteral(" messages");
    QString who;
    if (isGroup) {
        if (identities.isEmpty())
            return countText;
        QStringList names;
        for (const auto &identity : identities)
            names.append(identity.second);
        who = names.mid(0, 3).join(QStringLiteral(", "));
        if (names.size() > 3)
            who += QStringLiteral(" and %1 more").arg(names.size() - 3);
    } else {
        if (displayName == handleId)
            return countText;
        who = handleId;
    }
    return who + QStringLiteral("  \u2022  ") + countText;
}

} // namespace HeaderSubtitle
