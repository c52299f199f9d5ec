#include "failed_attachment_detail.h"

#include <algorithm>

namespace {

QString groupKey(const FailedAttachment &row)
{
    if (!row.contentHash)
        return QStringLiteral("row:") + QString::number(row.attachmentRowId);
    return nameOf(row.state) + QLatin1Char(':') + *row.contentHash;
}

// Copies with a dated place first, newest first; the rest keep their order.
bool newerCopy(const FailedCopy &a, const FailedCopy &b)
{
    const bool aDated = a.place && a.place->date;
    const bool bDated = b.place && b.place->date;
    if (aDated != bDated)
        return aDated;
    return aDated && *a.place->date > *b.place->date;
}

} // namespace

QList<FailedAttachmentDetail> FailedAttachmentDetail::grouped(const QList<FailedAttachment> &rows,
                                                              const QHash<qint64, MessagePlace> &places)
{
    QList<FailedAttachmentDetail> groups;
    QHash<QString, qsizetype> positions;
    for (const FailedAttachment &row : rows) {
        const QString key = groupKey(row);
        auto position = positions.constFind(key);
        if (position == positions.cend()) {
            position = positions.insert(key, groups.size());
            groups.append({row.state, {}});
        }
        const auto place = places.constFind(row.messageRowId);
        groups[*position].copies.append(
            {row.path, place == places.cend() ? std::nullopt : std::optional<MessagePlace>(*place)});
    }
    for (FailedAttachmentDetail &group : groups)
        std::stable_sort(group.copies.begin(), group.copies.end(), newerCopy);
    return groups;
}
