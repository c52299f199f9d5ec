#pragma once

#include "models/exported_attachment.h"
#include "models/message.h"
#include "services/export/export_format.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"
#include "services/library/library_requests.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class EmojiImages;

// What one export writes, fixed when it starts: whatever the window does later
// never reaches the document.
struct ExportSnapshot {
    ConversationRange conversation{}; // the conversation and its date range
    QString displayName{};
    QStringList participants{}; // identities, as the PDF lists them
    bool newestFirst = true;
    ExportFormat format = ExportFormat::txt;
    // The conversation's own service; when unknown, the one most of its messages used.
    QString service{};
};

// Where exports read their messages and texts, and where they save; the same for
// every export of the window or of a command.
struct ExportJobSources {
    using LoadAll = std::function<QFuture<QList<Message>>(const ConversationRange &, bool newestFirst)>;
    using AttachmentTexts = std::function<QFuture<QList<ExportedAttachment>>(const QList<qint64> &rowIds)>;

    // Every message of the range in export order, in one call.
    LoadAll loadAll{};
    // The attachment index's texts for message row ids; empty without an index.
    AttachmentTexts attachmentTexts{};
    SaveLocationChooser chooseSaveLocation{};
    std::shared_ptr<EmojiImages> emoji{}; // draws the emoji of PDFs
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // False for a file that is not kept (one copied to standard output): it is then
    // not among the recent exports.
    bool remembered = true;
};

// One export from start to end: every message of the snapshot loaded, the attachment
// texts added, the document written by its format's writer, the written file hashed
// and remembered among the recent exports (unless the sources say not), each step
// logged. Every end, failures included, comes back as the result. Steps continue on
// the main thread.
class ExportJob {
public:
    // progress is told of the writer's work on the writer's thread.
    static QFuture<ExportResult> run(const ExportSnapshot &snapshot, const ExportJobSources &sources,
                                     const ExportProgress &progress);
};
