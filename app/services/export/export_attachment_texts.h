#pragma once

#include "models/exported_attachment.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The text the attachment index read out of the exported messages' attachments, in
// the order the index gave them, and the statements exports make about it. The
// empty value stands for no index or a failed read. Immutable; safe on any thread.
class ExportAttachmentTexts {
public:
    ExportAttachmentTexts() = default;
    static ExportAttachmentTexts of(const QList<ExportedAttachment> &attachments);

    const QList<ExportedAttachment> &attachments() const { return attachments_; }
    bool isEmpty() const { return attachments_.isEmpty(); }

    // "Read from attachment — <how> (<file>):" + line feed + the text, per attachment
    // of the message with text; pictures left out when skipImages.
    QStringList blocksFor(qint64 messageRowId, bool skipImages) const;
    bool anyTextIn(const QSet<qint64> &messageRowIds, bool skipImages) const;
    // How many were read and why the others were not; absent without attachments.
    std::optional<QString> summaryNote() const;

    // The paragraph explaining "Read from attachment", the same in every format.
    static QString readFromAttachmentNote();
    static QString fileNameOf(const QString &path);

private:
    explicit ExportAttachmentTexts(QList<ExportedAttachment> attachments);

    QList<ExportedAttachment> attachments_;
    QMultiHash<qint64, qsizetype> byMessage_; // message row id → positions in the list
};
