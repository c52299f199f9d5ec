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

// How a writer's run ended. Writers never throw: failures come back here.
struct ExportResult {
    enum class Status { saved, cancelled, refused, failed };
    Status status = Status::cancelled;
    QString path{};  // saved
    QString error{}; // refused or failed: the text to show

    static ExportResult saved(QString path) { return {Status::saved, std::move(path), {}}; }
    static ExportResult cancelled() { return {}; }
    static ExportResult refused(QString text) { return {Status::refused, {}, std::move(text)}; }
    static ExportResult failed(QString error) { return {Status::failed, {}, std::move(error)}; }

    std::optional<QString> savedPath() const
    {
        return status == Status::saved ? std::optional<QString>(path) : std::nullopt;
    }
};
