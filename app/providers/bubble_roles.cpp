/*
 * Works out from a message what its bubble shows, without keeping any state. contentOf() picks the
 * one kind of content beside the text, and the label, icon and item functions supply its details.
 * The text takes its own path: it is trimmed, split into marked runs by textRuns() and turned into
 * HTML by richText(). Unsent messages yield neither content nor text.
 */
#include "providers/bubble_roles.h"

#include "models/message_wording.h"
#include "providers/attachment_actions.h"
#include "providers/bubble_text.h"
#include "services/library/shared_link.h"
#include "services/platform/image_utils.h"

namespace {

// The object replacement character stands where Messages placed the attachment.
QString trimmedText(const Message &message)
{
    // Trimming comes after the removal, so the space left beside a removed character goes too: the
    // character followed by " hi" becomes "hi".
    return message.isUnsent() ? QString() : message.text.value_or(QString()).remove(QChar(0xFFFC)).trimmed();
}

} // namespace

BubbleRoles::Content BubbleRoles::contentOf(const Message &message)
{
    if (message.isUnsent() || message.kind != MessageKind::Text)
        return Content::none;
    // The first match wins from here on, so a voice message stays one even with several
    // attachments.
    if (message.isVoice)
        return Content::voice;
    if (message.attachments.size() > 1)
        return Content::attachments;
    // Tested before attachmentInfo, so a picture without a description is still shown.
    if (ImageUtils::isImagePath(message.attachmentPath))
        return Content::picture;
    if (!message.attachmentInfo)
        return Content::none;
    return SharedLink::describes(message) ? Content::sharedLink : Content::file;
}

QString BubbleRoles::senderLabel(const Message &message)
{
    if (message.isFromMe)
        return QStringLiteral("Me");
    if (message.senderName && !message.senderName->isEmpty())
        return *message.senderName;
    return {};
}

QString BubbleRoles::fileLabel(const Message &message)
{
    return message.attachmentInfo.value_or(QStringLiteral("Attachment"));
}

// The words are tried in order: a label holding both "image" and "video" gets the picture icon.
QString BubbleRoles::fileIcon(const QString &label)
{
    const QString lower = label.toLower();
    if (lower.contains(QLatin1String("image")))
        return QStringLiteral("image-x-generic");
    if (lower.contains(QLatin1String("video")))
        return QStringLiteral("camera-video");
    if (lower.contains(QLatin1String("audio")))
        return QStringLiteral("audio-x-generic");
    return QStringLiteral("mail-attachment");
}

QVariantList BubbleRoles::attachmentItems(const Message &message)
{
    QVariantList items;
    for (qsizetype index = 0; index < message.attachments.size(); ++index) {
        const MessageAttachment &attachment = message.attachments.at(index);
        const QString label = MessageWording::attachmentEntry(attachment);
        // Also guards the dereference of the path below, which relies on an absent path not
        // counting as a picture.
        const bool picture = ImageUtils::isImagePath(attachment.path);
        items.append(QVariantMap{
            {QStringLiteral("index"), int(index)},
            {QStringLiteral("path"), attachment.path.value_or(QString())},
            {QStringLiteral("source"), picture ? AttachmentActions::imageSource(*attachment.path) : QString()},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), fileIcon(label)}});
    }
    return items;
}

QList<TextRun> BubbleRoles::textRuns(const Message &message, bool focused,
                                     const std::optional<QString> &highlightQuery)
{
    const QString text = trimmedText(message);
    if (text.isEmpty())
        return {};
    // An unfocused bubble passes an empty query, whatever the search text is.
    return SidebarTexts::highlightRuns(text, focused && highlightQuery ? *highlightQuery : QString());
}

QString BubbleRoles::richText(const Message &message, bool focused, const std::optional<QString> &highlightQuery)
{
    // A group event is a notice and an app's card says what it sent; their stored text
    // is a placeholder character.
    if (message.isUnsent() || message.kind != MessageKind::Text)
        return {};
    const QList<TextRun> runs = textRuns(message, focused, highlightQuery);
    if (runs.isEmpty()) {
        // An attachment, picture or voice message fills the bubble by itself, so the placeholder
        // is left for messages with nothing to show.
        if (message.attachmentInfo || ImageUtils::isImagePath(message.attachmentPath) || message.isVoice)
            return {};
        // The link colour can stay empty because the placeholder holds no address.
        return BubbleText::html({{QStringLiteral("[no content]"), false}}, {});
    }
    // Chosen here because html() writes the colour into each link: white on the user's own
    // messages, blue on the others.
    return BubbleText::html(runs, message.isFromMe ? QStringLiteral("#ffffff") : QStringLiteral("#0b57d0"));
}
