#pragma once

#include "models/conversation_matches.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The search hits grouped by conversation, conversation with the newest hit first.
// A hit is a map with rowId, text, isFromMe, date, handleId, handleService,
// conversationId, chatDisplayName, isEdited and attachmentInfo (absent values null).
class SearchMatchesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SearchProvider")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        HitsRole, // every hit, newest first
        HitCountRole,
        InAttachmentsRole, // hits found only through an attachment
        FirstHitRole,
        FirstHitFileRole, // {snippet, source} when the first hit came from a file, else null
        FirstRowIdRole,
        RowIdsRole,      // the row ids of every hit
        DateTextRole,    // the first hit's date as the result shows it
        CountTextRole,   // "3 matches (1 in attachments)"; empty for one hit
        SnippetLabelRole, // "In PDF:" and the like when the first hit came from a file, else empty
        SnippetRole,     // the file's snippet, else the first hit's own text around its first match
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // The matches of a search for the query, whose first match each text snippet shows.
    void setMatches(const QList<ConversationMatches> &matches, const QString &query);
    const QList<ConversationMatches> &matches() const { return m_matches; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QVariantMap hitMap(const SearchResult &hit);

private:
    QList<ConversationMatches> m_matches;
    QString m_query;
};
