/*
 * Groups the texts read from attachments by message and words what an export says about them. The
 * constructor files each attachment's list position under its message row id; blocksFor looks
 * positions up there, while anyTextIn and summaryNote walk the whole list. blocksFor and anyTextIn
 * both decide through isShown, so anyTextIn is true exactly when blocksFor would give a block for
 * one of the messages.
 */
#include "services/export/export_attachment_texts.h"

#include "services/platform/image_utils.h"

#include <algorithm>
#include <map>

namespace {

// An absent source is worded like imageOcr; that case breaks out of the switch to share the last
// return.
QString sourceLabel(const std::optional<AttachmentTextSource> &source)
{
    switch (source.value_or(AttachmentTextSource::imageOcr)) {
    case AttachmentTextSource::pdfTextLayer:
        return QStringLiteral("PDF");
    case AttachmentTextSource::pdfOcr:
        return QStringLiteral("PDF, text recognition");
    case AttachmentTextSource::pdfMixed:
        return QStringLiteral("PDF, partly text recognition");
    case AttachmentTextSource::docx:
        return QStringLiteral("Word document");
    case AttachmentTextSource::xlsx:
        return QStringLiteral("Excel spreadsheet");
    case AttachmentTextSource::imageOcr:
        break;
    }
    return QStringLiteral("photograph, text recognition");
}

QString trimmedText(const ExportedAttachment &attachment)
{
    return attachment.text.value_or(QString()).trimmed();
}

// Text of nothing but white space counts as no text, since the trimmed form is tested.
bool isShown(const ExportedAttachment &attachment, bool skipImages)
{
    return !(skipImages && ImageUtils::isImagePath(attachment.path)) && !trimmedText(attachment).isEmpty();
}

} // namespace

ExportAttachmentTexts::ExportAttachmentTexts(QList<ExportedAttachment> attachments)
    : attachments_(std::move(attachments))
{
    // Positions rather than copies are stored; they stay valid because the list is not changed
    // after construction.
    for (qsizetype i = 0; i < attachments_.size(); ++i)
        byMessage_.insert(attachments_.at(i).messageRowId, i);
}

ExportAttachmentTexts ExportAttachmentTexts::of(const QList<ExportedAttachment> &attachments)
{
    return ExportAttachmentTexts(attachments);
}

QStringList ExportAttachmentTexts::blocksFor(qint64 messageRowId, bool skipImages) const
{
    // QMultiHash hands back the values of one key latest inserted first, so positions 2 and 5
    // arrive as 5, 2. Sorting restores the order of the list.
    QList<qsizetype> positions = byMessage_.values(messageRowId);
    std::sort(positions.begin(), positions.end());
    QStringList blocks;
    for (const qsizetype position : positions) {
        const ExportedAttachment &attachment = attachments_.at(position);
        if (!isShown(attachment, skipImages))
            continue;
        blocks.append(QStringLiteral("Read from attachment \u2014 ") + sourceLabel(attachment.source) +
                      QStringLiteral(" (") + fileNameOf(attachment.path) + QStringLiteral("):\n") +
                      trimmedText(attachment));
    }
    return blocks;
}

bool ExportAttachmentTexts::anyTextIn(const QSet<qint64> &messageRowIds, bool skipImages) const
{
    return std::any_of(attachments_.begin(), attachments_.end(), [&](const ExportedAttachment &attachment) {
        return messageRowIds.contains(attachment.messageRowId) && isShown(attachment, skipImages);
    });
}

// Counts every attachment by state, including those blocksFor would leave out for having no text
// or being a picture.
std::optional<QString> ExportAttachmentTexts::summaryNote() const
{
    if (attachments_.isEmpty())
        return std::nullopt;
    std::map<IndexState, int> counts;
    for (const ExportedAttachment &attachment : attachments_)
        ++counts[attachment.state];
    // The read count is stated even at zero, the others only above zero. Three indexed and one
    // missing give "Attachments in this export: 4 — 3 read by the app; 1 not on this computer."
    QStringList parts{QString::number(counts[IndexState::indexed]) + QStringLiteral(" read by the app")};
    const std::pair<IndexState, const char *> others[] = {
        {IndexState::unreadable, " could not be opened"},
        {IndexState::passwordProtected, " needs a password"},
        {IndexState::missing, " not on this computer"},
        {IndexState::pending, " not read yet"},
        {IndexState::unsupported, " a kind the app does not read"},
    };
    for (const auto &[state, words] : others) {
        if (counts[state] > 0)
            parts.append(QString::number(counts[state]) + QLatin1String(words));
    }
    return QStringLiteral("Attachments in this export: ") + QString::number(attachments_.size()) +
           QStringLiteral(" \u2014 ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

QString ExportAttachmentTexts::readFromAttachmentNote()
{
    return QStringLiteral(
        "Read from attachment: where this document cannot show an attached file, the text the app read out "
        "of "
        "it is printed under the message, marked \"Read from attachment\". It was read by software \u2014 "
        "text "
        "recognition for pictures and scans, the file's own text otherwise \u2014 and was not typed by the "
        "sender. Text recognition makes mistakes; the attachment itself is the record.");
}

// A path without a slash comes back whole; one ending in a slash gives an empty name.
QString ExportAttachmentTexts::fileNameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}
