#pragma once

#include "services/index/attachment_index_service.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>

// After every save of a run: at a batch's end, and after each file read by recognition.
struct IndexBatchProgress {
    int done = 0;
    int toRead = 0;
    int remaining = 0;
    double msPerAttachment = 0; // reading time only
};

struct IndexRunReport {
    bool completed = false;
    bool stopped = false; // the stop test ended the reading
    bool first = false;   // the first pass was not complete when the run began
    int read = 0;         // every outcome counts
    int failed = 0;       // missing, could not open, password-protected
    std::chrono::milliseconds ms{0};
    bool rebuilt = false; // the index was unusable and was made afresh
    std::exception_ptr error; // what ended the run early; null otherwise
    int partlyRead = 0;       // read, but with pages past the recognition limit left unread
};

// One indexing run: sync the index with the library's attachments, read the pending
// ones in batches (newest first), store them with their fingerprints (a file read by
// recognition at once, the others at the batch's end), mark the first pass, then
// fingerprint rows that still lack one. Runs on the application's event loop with the
// database and hashing work on workers; files are read one at a time.
class AttachmentIndexer {
public:
    using Listing = std::function<QFuture<QList<AttachmentRecord>>()>;
    using Reader = std::function<QFuture<AttachmentReadOutcome>(const QString &path)>;
    using OnBatch = std::function<void(const IndexBatchProgress &)>;
    using OnStart = std::function<void(const IndexProgress &)>;
    using ShouldStop = std::function<bool()>;

    static constexpr int kBatchSize = AttachmentIndexService::kPendingBatchLimit;

    AttachmentIndexer(Listing listAttachments, AttachmentIndexService index, Reader read)
        : listAttachments_(std::move(listAttachments)), index_(std::move(index)), read_(std::move(read))
    {
    }

    // Never fails: errors end the run and are carried in the report. Call on the
    // application's thread; the callbacks, each optional, are called there.
    QFuture<IndexRunReport> run(OnBatch onBatch, OnStart onStart, ShouldStop shouldStop) const;

private:
    Listing listAttachments_;
    AttachmentIndexService index_;
    Reader read_;
};
