#pragma once

#include "models/message.h"

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The loaded messages in display order (newest at the top when newest first), with
// the layout facts a bubble needs. A page added at either end is inserted there, so
// the rows already on screen stay where they are.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by MessageListProvider")
    // The bubble text's pixel size, which its widths are measured in.
    Q_PROPERTY(int textPixelSize READ textPixelSize WRITE setTextPixelSize NOTIFY textPixelSizeChanged)
    // The open conversation's service; messages sent over another one are marked.
    Q_PROPERTY(QString conversationService READ conversationService WRITE setConversationService NOTIFY
                   conversationServiceChanged)
public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        TextRole, // the text to show; empty for an unsent message
        IsFromMeRole,
        DateRole,
        SenderNameRole,   // group conversations only, else null
        SenderHandleRole, // group conversations only, else null
        AttachmentPathRole,
        AttachmentInfoRole,
        IsImageRole,
        IsEditedRole,
        DateEditedRole,
        EditHistoryRole, // earlier texts, oldest first
        IsUnsentRole,
        SharedLinkUrlRole,
        IsFocusedRole,
        StartsDayRole, // the first row of its local day in display order
        // Bubble contents
        SenderLabelRole,   // "Me", a group sender's name, or empty for the conversation's name
        ContentRole,       // "picture", "link", "file", "voice", "attachments" or empty
        PictureSourceRole, // image source of a picture attachment
        FileLabelRole,
        FileIconRole,  // freedesktop icon name
        RichTextRole,  // the text with links and marks, or "[no content]"; empty when none
        TextRunsRole,  // [{text, marked}]
        TimeTextRole,  // hour and minute
        TextWidthRole, // the rich text's unwrapped width in the text font
        // Around and instead of the bubble (see BubbleAnnotations)
        KindRole,            // "message", "notice" or "app"
        NoticeTextRole,      // a group event's sentence
        ReactionChipsRole,   // [{symbol, count, people, accessibleName}]
        ReplyHeaderRole,     // {sender, line, accessibleName, originalRowId} or null
        AppCardRole,         // {appName, caption, isPlaceholder, accessibleName} or null
        EffectNoteRole,      // "Sent with Confetti" or empty
        VoiceLabelRole,      // "Voice message, 0:12" or empty
        ServiceMarkRole,     // "SMS", "RCS", "Satellite" where it differs from the conversation's
        StrayNoticesRole,    // reactions given here to messages not shown
        AttachmentItemsRole, // content "attachments": [{path, source, label, icon}]
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // Messages oldest first, as the holder keeps them.
    void update(const QList<Message> &messages, bool newestFirst, std::optional<qint64> focusRowId);
    // The search text marked in the focused bubble.
    void setHighlightQuery(const std::optional<QString> &query);

    // The row showing a message (a row id, or null); -1 when none does.
    Q_INVOKABLE int rowFor(const QVariant &rowId) const;
    // The message row id shown at a row; null outside the rows.
    Q_INVOKABLE QVariant rowIdAt(int row) const;

    int textPixelSize() const { return m_textFont.pixelSize(); }
    void setTextPixelSize(int pixels);
    const QString &conversationService() const { return m_conversationService; }
    void setConversationService(const QString &service);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textPixelSizeChanged();
    void conversationServiceChanged();

private:
    bool startsDay(qsizetype row) const;
    qsizetype rowOf(std::optional<qint64> rowId) const;
    void changedRow(qsizetype row);
    QVariant bubbleData(const Message &message, int role) const;
    qreal textWidth(const Message &message) const;

    QList<Message> m_rows; // display order
    bool m_newestFirst = true;
    std::optional<qint64> m_focusRowId;
    std::optional<QString> m_highlightQuery;
    QFont m_textFont;
    QString m_conversationService;
    // Unwrapped widths of unmarked texts by row id: measuring lays the text out once,
    // so a bubble made again while flicking back does not pay for it again.
    mutable QHash<qint64, qreal> m_textWidths;
};
