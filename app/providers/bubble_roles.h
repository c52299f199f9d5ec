#pragma once

#include "models/message.h"
#include "providers/sidebar_texts.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// What a bubble shows of a message, decided here so that the bubble only places it.
namespace BubbleRoles {

// attachments: several, as a grid of pictures and a list of the other files.
enum class Content { none, picture, sharedLink, file, voice, attachments };

Content contentOf(const Message &message);
// "Me" for the user's own messages; the sender's name when there is one (groups
// only); otherwise empty, and the bubble shows the conversation's name.
QString senderLabel(const Message &message);
// The attachment description, or "Attachment".
QString fileLabel(const Message &message);
// A freedesktop icon name by the lower-cased label: picture, video, audio, else a clip.
QString fileIcon(const QString &label);
// The attachments of a message that has several, in order:
// {index, path (empty when it may not be opened), source (a picture's image source, else
// empty), label, icon}.
QVariantList attachmentItems(const Message &message);
// The text in runs, marked only on the focused bubble with a search text.
QList<TextRun> textRuns(const Message &message, bool focused, const std::optional<QString> &highlightQuery);
// The text to show as rich text; "[no content]" when there is nothing else to show.
QString richText(const Message &message, bool focused, const std::optional<QString> &highlightQuery);

} // namespace BubbleRoles
