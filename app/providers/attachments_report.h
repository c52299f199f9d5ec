#pragma once

#include "attachment_index_provider.h"
#include "attachment_report_models.h"
#include "conversation_list_provider.h"
#include "message_list_provider.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the attachments dialog shows: fetched from the index holder each time it opens,
// with a progress line that follows the index while it is open. Rows open the
// conversation of their newest copy or show the file in its folder. UI thread.
class AttachmentsReport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AttachmentIndexProvider *index MEMBER m_index NOTIFY sourcesChanged)
    Q_PROPERTY(ConversationListProvider *conversations MEMBER m_conversations NOTIFY sourcesChanged)
    Q_PROPERTY(MessageListProvider *messages MEMBER m_messages NOTIFY sourcesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY progressChanged)
    Q_PROPERTY(QString lastRead READ lastRead NOTIFY loadedChanged)
    Q_PROPERTY(AttachmentFiguresModel *figures READ figures CONSTANT)
    Q_PROPERTY(AttachmentFailuresModel *failures READ failures CONSTANT)
public:
    using Reveal = std::function<void(const QString &path)>;

    explicit AttachmentsReport(QObject *parent = nullptr);

    // Fetches the summary and the failed files again; loaded once both are in.
    Q_INVOKABLE void load();
    // Shows the row's file in its folder.
    Q_INVOKABLE void reveal(int row) const;
    // Opens the conversation of the row's newest copy at its message; false when the
    // row has no place or its conversation is not listed.
    Q_INVOKABLE bool openConversation(int row) const;
    // Replaces the file manager, for tests.
    void setReveal(Reveal reveal) { m_reveal = std::move(reveal); }

    bool loaded() const { return m_loaded; }
    QString progressLine() const;
    const QString &lastRead() const { return m_lastRead; }
    AttachmentFiguresModel *figures() { return &m_figures; }
    AttachmentFailuresModel *failures() { return &m_failures; }

signals:
    void sourcesChanged();
    void loadedChanged();
    void progressChanged();

private:
    void follow();
    void finishLoad();

    QPointer<AttachmentIndexProvider> m_index;
    QPointer<ConversationListProvider> m_conversations;
    QPointer<MessageListProvider> m_messages;
    QMetaObject::Connection m_following;
    Reveal m_reveal;
    quint64 m_generation = 0;
    int m_pending = 0;
    bool m_loaded = false;
    AttachmentSummary m_summary;
    QList<FailedAttachmentDetail> m_files;
    QString m_lastRead;
    AttachmentFiguresModel m_figures;
    AttachmentFailuresModel m_failures;
};
