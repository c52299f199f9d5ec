#pragma once

#include "conversation_list_model.h"
#include "message_library.h"
#include "models/conversation.h"

#include <QFuture>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ContactLookupService;

// The sidebar's conversations: all of them with contact names, the filter text typed
// in the sidebar and the list it leaves, and the selected conversation. UI thread.
class ConversationListProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(ConversationListModel *all READ allModel CONSTANT)
    Q_PROPERTY(ConversationListModel *filtered READ filteredModel CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
public:
    using NameLookup = std::function<std::optional<QString>(const QString &handleId)>;

    ConversationListProvider(std::shared_ptr<const MessageLibrary> library, ContactLookupService *contacts,
                             QObject *parent = nullptr);

    // Reads the contact names and the conversations at once; the conversations are shown
    // (isLoading false) as soon as they are in. Finishes when both are in.
    Q_INVOKABLE QFuture<void> loadConversations();
    // Sets the filter text (trimmed); called on every keystroke.
    Q_INVOKABLE void search(const QString &text);
    // A group's own name (even an empty one), else the contact's name, else the id.
    Q_INVOKABLE QString displayName(const QString &handleId) const;
    // The listed conversation with that id, or a one-to-one conversation for it.
    Q_INVOKABLE void selectConversation(const QString &handleId, const QString &service = {});
    void selectConversation(const Conversation &conversation);
    // The listed conversation's handleId, service, isGroup, chatRowId, participants and
    // displayName; empty when it is not listed.
    Q_INVOKABLE QVariantMap conversation(const QString &handleId) const;

    const QList<Conversation> &conversations() const { return m_allModel.conversations(); }
    const QList<Conversation> &filteredConversations() const { return m_filteredModel.conversations(); }
    const std::optional<Conversation> &selected() const { return m_selected; }
    ConversationListModel *allModel() { return &m_allModel; }
    ConversationListModel *filteredModel() { return &m_filteredModel; }
    const QString &query() const { return m_query; }
    QString selectedId() const { return m_selected ? m_selected->handle.id : QString(); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }

    // The conversations whose address, contact name or group name contains the query
    // (quotation marks removed, any case), or whose address the query finds as a
    // telephone number (quoted queries never do).
    static QList<Conversation> filter(const QList<Conversation> &conversations, const QString &query,
                                      const NameLookup &nameFor);

signals:
    void changed();

private:
    std::optional<Conversation> listed(const QString &handleId) const;
    void applyFilter();

    std::shared_ptr<const MessageLibrary> m_library;
    ContactLookupService *m_contacts;
    ConversationListModel m_allModel;
    ConversationListModel m_filteredModel;
    QString m_query;
    std::optional<Conversation> m_selected;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    quint64 m_loadGeneration = 0;
};
