#pragma once

#include "services/export/export_attachment_texts.h"
#include "models/message.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the export run hands every document writer.
struct ExportRequest {
    ExportAttachmentTexts texts{};
    std::optional<QString> handleId{}; // absent for a group conversation
    QString displayName{};
    std::optional<QDateTime> dateTo{};
    std::optional<QDateTime> dateFrom{};
    QList<Message> messages{};  // in export order
    QStringList participants{}; // identities; the PDF lists them
    QDateTime exportedAt{};     // when the export started
    QString conversationKey{};  // the address or chat identifier
    // "iMessage", "SMS", …: messages sent otherwise are marked.
    QString conversationService{};
    bool newestFirst = true;

    QSet<qint64> messageRowIds() const
    {
        QSet<qint64> ids;
        ids.reserve(messages.size());
        for (const Message &message : messages)
            ids.insert(message.rowid);
        return ids;
    }
};

// Told (messages done, messages in all) while a writer works; called on the
// writer's worker thread.
using ExportProgress = std::function<void(int done, int total)>;

// How a writer's or a whole export's run ended. Neither throws: failures come back here.
struct ExportResult {
    enum class Status { saved, cancelled, refused, failed };
    Status status = Status::cancelled;
    QString path{};      // saved
    QString error{};     // refused or failed: the text to show
    QString errorType{}; // failed: the kind of error, as the diagnostics log names it
    int messages = 0;    // how many the export held; set by the export job
    QString sha256{};    // saved: the written file's digest; empty when it could not be hashed

    static ExportResult saved(QString path) { return {.status = Status::saved, .path = std::move(path)}; }
    static ExportResult cancelled() { return {}; }
    static ExportResult refused(QString text)
    {
        return {.status = Status::refused, .error = std::move(text)};
    }
    static ExportResult failed(QString error, QString errorType)
    {
        return {.status = Status::failed, .error = std::move(error), .errorType = std::move(errorType)};
    }
};
