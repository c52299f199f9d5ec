#include "search_matches_model.h"

namespace {

template <typename T> QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

void SearchMatchesModel::setMatches(const QList<ConversationMatches> &matches)
{
    beginResetModel();
    m_matches = matches;
    endResetModel();
}

int SearchMatchesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariantMap SearchMatchesModel::hitMap(const SearchResult &hit)
{
    return {{QStringLiteral("rowId"), hit.rowid},
            {QStringLiteral("text"), orNull(hit.text)},
            {QStringLiteral("isFromMe"), hit.isFromMe},
            {QStringLiteral("date"), hit.date},
            {QStringLiteral("handleId"), hit.handleId},
            {QStringLiteral("handleService"), hit.handleService},
            {QStringLiteral("conversationId"), hit.conversationId},
            {QStringLiteral("chatDisplayName"), orNull(hit.chatDisplayName)},
            {QStringLiteral("isEdited"), hit.isEdited},
            {QStringLiteral("attachmentInfo"), orNull(hit.attachmentInfo)}};
}

QVariant SearchMatchesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ConversationMatches &matches = m_matches.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole:
        return matches.key;
    case HitsRole: {
        QVariantList hits;
        for (const SearchResult &hit : matches.hits)
            hits.append(hitMap(hit));
        return hits;
    }
    case HitCountRole:
        return int(matches.hits.size());
    case InAttachmentsRole:
        return matches.inAttachments();
    case FirstHitRole:
        return matches.hits.isEmpty() ? QVariant() : hitMap(matches.hits.first());
    case FirstHitFileRole: {
        const auto file = matches.hits.isEmpty() ? std::nullopt : matches.fileFor(matches.hits.first().rowid);
        if (!file)
            return {};
        return QVariantMap{
            {QStringLiteral("snippet"), file->match.snippet},
            {QStringLiteral("source"), file->match.source ? nameOf(*file->match.source) : QVariant()}};
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchMatchesModel::roleNames() const
{
    return {{KeyRole, "key"},           {HitsRole, "hits"},
            {HitCountRole, "hitCount"}, {InAttachmentsRole, "inAttachments"},
            {FirstHitRole, "firstHit"}, {FirstHitFileRole, "firstHitFile"}};
}
