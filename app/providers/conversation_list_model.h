#pragma once

#include "models/conversation.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Conversations as rows for the sidebar, with their display names.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ConversationListProvider")
public:
    enum Role {
        HandleIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        ServiceRole,
        IsGroupRole,
        ChatRowIdRole, // null for one-to-one conversations
        ParticipantsRole,
        LastDateRole, // invalid when the conversation has no date
        DateTextRole, // the last date as the row shows it; empty without one
        BadgeRole,    // the service, "SMS" when the handle names none
        DetailRole,   // "<n> participants" for a group, else the address unless it is the name
    };
    Q_ENUM(Role)

    using NameFor = std::function<QString(const QString &handleId)>;

    explicit ConversationListModel(NameFor nameFor, QObject *parent = nullptr);

    void setConversations(const QList<Conversation> &conversations);
    const QList<Conversation> &conversations() const { return m_conversations; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    NameFor m_nameFor;
    QList<Conversation> m_conversations;
};
