/*
 * Presents the conversations as a flat, read-only list for a view. setConversations() replaces the
 * whole list, and data() derives each role from the stored conversation when asked. Names come
 * from the function given to the constructor, so they are looked up at each read and not stored
 * with the rows.
 */
#include "conversation_list_model.h"

#include "sidebar_texts.h"

ConversationListModel::ConversationListModel(NameFor nameFor, QObject *parent)
    : QAbstractListModel(parent), m_nameFor(std::move(nameFor))
{
}

void ConversationListModel::setConversations(const QList<Conversation> &conversations)
{
    // A full reset: views drop their indexes and read every row again, even if little has changed.
    beginResetModel();
    m_conversations = conversations;
    endResetModel();
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gets zero.
    return parent.isValid() ? 0 : int(m_conversations.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows past the end too, which keeps at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation &conversation = m_conversations.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return m_nameFor(conversation.handle.id);
    case HandleIdRole:
        return conversation.handle.id;
    case ServiceRole:
        return conversation.handle.service;
    case IsGroupRole:
        return conversation.handle.isGroup;
    case ChatRowIdRole:
        // An absent id becomes an invalid QVariant, which differs from an id of 0.
        return conversation.chatRowId ? QVariant(*conversation.chatRowId) : QVariant();
    case ParticipantsRole:
        return QStringList(conversation.participants);
    case LastDateRole:
        return conversation.lastDate.value_or(QDateTime());
    case DateTextRole:
        // Worked out against today's date at the time of reading, so the same row can give another
        // text on a later day.
        return conversation.lastDate ? SidebarTexts::listDate(*conversation.lastDate, QDate::currentDate())
                                     : QString();
    case BadgeRole:
        return conversation.handle.service.isEmpty() ? QStringLiteral("SMS") : conversation.handle.service;
    case DetailRole:
        if (conversation.handle.isGroup)
            return QString::number(conversation.participants.size()) + QStringLiteral(" participants");
        // The id appears only beside a different name; when the name is the id itself, the row
        // would show it twice.
        return m_nameFor(conversation.handle.id) == conversation.handle.id ? QString() : conversation.handle.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    // Replaces the default names, so QML reaches the name as displayName and not through
    // "display".
    return {{HandleIdRole, "handleId"}, {DisplayNameRole, "displayName"}, {ServiceRole, "service"},
            {IsGroupRole, "isGroup"},   {ChatRowIdRole, "chatRowId"},     {ParticipantsRole, "participants"},
            {LastDateRole, "lastDate"},   {DateTextRole, "dateText"},       {BadgeRole, "badge"},
            {DetailRole, "detail"}};
}
