#include "search_matches_model.h"

#include "sidebar_texts.h"

namespace {

template <typename T> QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

void SearchMatchesModel::setMatches(const QList<ConversationMatches> &matches, const QString &query)
{
    beginResetModel();
    m_matches = matches;
    m_query = query;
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
    case FirstRowIdRole:
        return matches.hits.isEmpty() ? QVariant() : QVariant(matches.hits.first().rowid);
    case RowIdsRole: {
        QVariantList rowIds;
        for (const SearchResult &hit : matches.hits)
            rowIds.append(hit.rowid);
        return rowIds;
    }
    case DateTextRole:
        return matches.hits.isEmpty()
                   ? QString()
                   : SidebarTexts::resultDate(matches.hits.first().date, QDateTime::currentDateTime());
    case CountTextRole:
        return SidebarTexts::countLine(int(matches.hits.size()), matches.inAttachments());
    case SnippetLabelRole:
    case SnippetRole: {
        if (matches.hits.isEmpty())
            return QString();
        const auto file = matches.fileFor(matches.hits.first().rowid);
        if (role == SnippetLabelRole)
            return file ? SidebarTexts::snippetLabel(file->match.source) : QString();
        return file ? file->match.snippet : SidebarTexts::snippet(matches.hits.first(), m_query);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchMatchesModel::roleNames() const
{
    return {{KeyRole, "key"},           {HitsRole, "hits"},
            {HitCountRole, "hitCount"}, {InAttachmentsRole, "inAttachments"},
            {FirstHitRole, "firstHit"}, {FirstHitFileRole, "firstHitFile"},
            {FirstRowIdRole, "firstRowId"}, {RowIdsRole, "rowIds"},
            {DateTextRole, "dateText"}, {CountTextRole, "countText"},
            {SnippetLabelRole, "snippetLabel"}, {SnippetRole, "snippet"}};
}
