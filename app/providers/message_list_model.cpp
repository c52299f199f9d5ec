#include "message_list_model.h"

#include "providers/attachment_actions.h"
#include "features/conversation/bubble_annotations.h"
#include "providers/bubble_roles.h"
#include "providers/bubble_text.h"
#include "models/locale_dates.h"
#include "services/platform/image_utils.h"

#include <algorithm>

namespace {

template <typename T> QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

bool sameRows(QList<Message>::const_iterator from, QList<Message>::const_iterator to,
              QList<Message>::const_iterator other)
{
    return std::equal(from, to, other, [](const Message &a, const Message &b) { return a.rowid == b.rowid; });
}

} // namespace

void MessageListModel::update(const QList<Message> &messages, bool newestFirst,
                              std::optional<qint64> focusRowId)
{
    QList<Message> rows = messages;
    if (newestFirst)
        std::reverse(rows.begin(), rows.end());
    const qsizetype added = rows.size() - m_rows.size();
    const bool grows = newestFirst == m_newestFirst && !m_rows.isEmpty() && added > 0;
    const std::optional<qint64> oldFocus = m_focusRowId;
    m_newestFirst = newestFirst;
    m_focusRowId = focusRowId;
    if (grows && sameRows(m_rows.cbegin(), m_rows.cend(), rows.cbegin() + added)) {
        beginInsertRows({}, 0, int(added - 1));
        m_rows = rows;
        endInsertRows();
        changedRow(added); // the old first row may no longer start its day
    } else if (grows && sameRows(m_rows.cbegin(), m_rows.cend(), rows.cbegin())) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size() - 1));
        m_rows = rows;
        endInsertRows();
    } else if (rows.size() != m_rows.size() || !sameRows(m_rows.cbegin(), m_rows.cend(), rows.cbegin())) {
        beginResetModel();
        m_rows = rows;
        m_textWidths.clear();
        endResetModel();
        return;
    } else {
        m_rows = rows;
        m_textWidths.clear();
    }
    if (oldFocus != focusRowId) {
        changedRow(rowOf(oldFocus));
        changedRow(rowOf(focusRowId));
    }
}

qsizetype MessageListModel::rowOf(std::optional<qint64> rowId) const
{
    if (!rowId)
        return -1;
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                    [&](const Message &message) { return message.rowid == *rowId; });
    return found == m_rows.cend() ? -1 : found - m_rows.cbegin();
}

int MessageListModel::rowFor(const QVariant &rowId) const
{
    bool ok = false;
    const qint64 id = rowId.toLongLong(&ok);
    return rowId.isNull() || !ok ? -1 : int(rowOf(id));
}

QVariant MessageListModel::rowIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? QVariant(m_rows.at(row).rowid) : QVariant();
}

void MessageListModel::changedRow(qsizetype row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QModelIndex changed = index(int(row));
    emit dataChanged(changed, changed);
}

bool MessageListModel::startsDay(qsizetype row) const
{
    return row == 0 ||
           m_rows.at(row).date.toLocalTime().date() != m_rows.at(row - 1).date.toLocalTime().date();
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Message &message = m_rows.at(index.row());
    switch (role) {
    case RowIdRole:
        return message.rowid;
    case Qt::DisplayRole:
    case TextRole:
        return message.displayText();
    case IsFromMeRole:
        return message.isFromMe;
    case DateRole:
        return message.date;
    case SenderNameRole:
        return orNull(message.senderName);
    case SenderHandleRole:
        return orNull(message.senderHandle);
    case AttachmentPathRole:
        return orNull(message.attachmentPath);
    case AttachmentInfoRole:
        return orNull(message.attachmentInfo);
    case IsImageRole:
        return ImageUtils::isImagePath(message.attachmentPath);
    case IsEditedRole:
        return message.isEdited();
    case DateEditedRole:
        return orNull(message.dateEdited);
    case EditHistoryRole: {
        QStringList texts;
        for (const EditHistoryEntry &entry : message.editHistory.value_or(QList<EditHistoryEntry>()))
            texts.append(entry.text);
        return texts;
    }
    case IsUnsentRole:
        return message.isUnsent();
    case SharedLinkUrlRole:
        return orNull(message.sharedLinkUrl);
    case IsFocusedRole:
        return m_focusRowId == message.rowid;
    case StartsDayRole:
        return startsDay(index.row());
    case SenderLabelRole:
    case ContentRole:
    case PictureSourceRole:
    case FileLabelRole:
    case FileIconRole:
    case RichTextRole:
    case TextRunsRole:
    case TimeTextRole:
    case TextWidthRole:
        return bubbleData(message, role);
    case KindRole:
        return BubbleAnnotations::kind(message);
    case NoticeTextRole:
        return BubbleAnnotations::noticeText(message);
    case ReactionChipsRole:
        return BubbleAnnotations::reactionChips(message);
    case ReplyHeaderRole:
        return BubbleAnnotations::replyHeader(message);
    case AppCardRole:
        return BubbleAnnotations::appCard(message);
    case EffectNoteRole:
        return BubbleAnnotations::effectNote(message);
    case VoiceLabelRole:
        return BubbleAnnotations::voiceLabel(message);
    case ServiceMarkRole:
        return BubbleAnnotations::serviceMark(message, m_conversationService);
    case StrayNoticesRole:
        return BubbleAnnotations::strayNotices(message);
    case AttachmentItemsRole:
        return BubbleRoles::attachmentItems(message);
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {{RowIdRole, "rowId"},
            {TextRole, "text"},
            {IsFromMeRole, "isFromMe"},
            {DateRole, "date"},
            {SenderNameRole, "senderName"},
            {SenderHandleRole, "senderHandle"},
            {AttachmentPathRole, "attachmentPath"},
            {AttachmentInfoRole, "attachmentInfo"},
            {IsImageRole, "isImage"},
            {IsEditedRole, "isEdited"},
            {DateEditedRole, "dateEdited"},
            {EditHistoryRole, "editHistory"},
            {IsUnsentRole, "isUnsent"},
            {SharedLinkUrlRole, "sharedLinkUrl"},
            {IsFocusedRole, "isFocused"},
            {StartsDayRole, "startsDay"},
            {SenderLabelRole, "senderLabel"},
            {ContentRole, "content"},
            {PictureSourceRole, "pictureSource"},
            {FileLabelRole, "fileLabel"},
            {FileIconRole, "fileIcon"},
            {RichTextRole, "richText"},
            {TextRunsRole, "textRuns"},
            {TimeTextRole, "timeText"},
            {TextWidthRole, "textWidth"},
            {KindRole, "kind"},
            {NoticeTextRole, "noticeText"},
            {ReactionChipsRole, "reactionChips"},
            {ReplyHeaderRole, "replyHeader"},
            {AppCardRole, "appCard"},
            {EffectNoteRole, "effectNote"},
            {VoiceLabelRole, "voiceLabel"},
            {ServiceMarkRole, "serviceMark"},
            {StrayNoticesRole, "strayNotices"},
            {AttachmentItemsRole, "attachmentItems"}};
}

void MessageListModel::setHighlightQuery(const std::optional<QString> &query)
{
    if (query == m_highlightQuery)
        return;
    m_highlightQuery = query;
    changedRow(rowOf(m_focusRowId));
}

QVariant MessageListModel::bubbleData(const Message &message, int role) const
{
    const bool focused = m_focusRowId == message.rowid;
    switch (role) {
    case SenderLabelRole:
        return BubbleRoles::senderLabel(message);
    case ContentRole:
        switch (BubbleRoles::contentOf(message)) {
        case BubbleRoles::Content::picture:
            return QStringLiteral("picture");
        case BubbleRoles::Content::sharedLink:
            return QStringLiteral("link");
        case BubbleRoles::Content::file:
            return QStringLiteral("file");
        case BubbleRoles::Content::voice:
            return QStringLiteral("voice");
        case BubbleRoles::Content::attachments:
            return QStringLiteral("attachments");
        case BubbleRoles::Content::none:
            break;
        }
        return QString();
    case PictureSourceRole:
        return ImageUtils::isImagePath(message.attachmentPath)
                   ? AttachmentActions::imageSource(*message.attachmentPath)
                   : QString();
    case FileLabelRole:
        return BubbleRoles::fileLabel(message);
    case FileIconRole:
        return BubbleRoles::fileIcon(BubbleRoles::fileLabel(message));
    case RichTextRole:
        return BubbleRoles::richText(message, focused, m_highlightQuery);
    case TextRunsRole: {
        QVariantList runs;
        for (const TextRun &run : BubbleRoles::textRuns(message, focused, m_highlightQuery))
            runs.append(QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("marked"), run.highlighted}});
        return runs;
    }
    case TimeTextRole:
        return LocaleDates::formatSkeleton(message.date, QStringLiteral("jm"));
    case TextWidthRole:
        return textWidth(message);
    default:
        return {};
    }
}

qreal MessageListModel::textWidth(const Message &message) const
{
    // Marks are set in a bolder weight, so the focused bubble is measured as it is shown.
    if (m_focusRowId == message.rowid)
        return BubbleText::naturalWidth(BubbleRoles::richText(message, true, m_highlightQuery), m_textFont);
    const auto cached = m_textWidths.constFind(message.rowid);
    if (cached != m_textWidths.cend())
        return *cached;
    const qreal width = BubbleText::naturalWidth(BubbleRoles::richText(message, false, std::nullopt), m_textFont);
    m_textWidths.insert(message.rowid, width);
    return width;
}

void MessageListModel::setTextPixelSize(int pixels)
{
    if (pixels == m_textFont.pixelSize() || pixels <= 0)
        return;
    m_textFont = QFont(); // the application's font as it is now
    m_textFont.setPixelSize(pixels);
    m_textWidths.clear();
    emit textPixelSizeChanged();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size() - 1)), {TextWidthRole});
}

void MessageListModel::setConversationService(const QString &service)
{
    if (service == m_conversationService)
        return;
    m_conversationService = service;
    emit conversationServiceChanged();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size() - 1)), {ServiceMarkRole});
}
