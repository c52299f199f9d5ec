#pragma once

#include "services/export/export_attachment_texts.h"
#include "services/export/export_request.h"
#include "models/message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The digest of what an export says: a canonical text of the messages, the
// completeness statements and the attachment texts, leaving out everything that
// differs between two exports of the same messages (date, device, format, layout).
// Pure; safe on any thread.
class ExportContentDigest {
public:
    // Lines ended by line feeds; records are tab-joined fields with \, tab, CR and LF
    // escaped. Messages sent by a service other than conversationService are marked
    // (all but iMessage when it is empty).
    static QString canonicalForm(const QList<Message> &messages, const ExportAttachmentTexts &texts,
                                 const std::optional<QDateTime> &end, const std::optional<QDateTime> &start,
                                 const QString &conversationService = {});
    // SHA-256 of the canonical text's UTF-8, 64 lower-case hexadecimal digits.
    static QString of(const QList<Message> &messages, const ExportAttachmentTexts &texts,
                      const std::optional<QDateTime> &end, const std::optional<QDateTime> &start,
                      const QString &conversationService = {});
    // The digest of what a writer is asked to write.
    static QString of(const ExportRequest &request);
};
