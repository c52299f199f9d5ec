#include "services/index/attachment_indexer.h"

#include "services/diagnostics/caught_error.h"
#include "services/index/content_hash.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/index/index_state_error.h"

#include <SQLiteCpp/Exception.h>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace {

bool isIndexUnusable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const IndexStateError &) {
        return true;
    } catch (const SQLite::Exception &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Continues on the application's thread with the future's value, or with its error.
// Qt skips continuations of work cancelled without a result (cut off by quitting),
// so such a cancellation becomes an error first.
template <typename T, typename Next, typename Fail> void after(QFuture<T> future, Next next, Fail fail)
{
    future.onCanceled([]() -> T { throw std::runtime_error("the work was cancelled"); })
        .then(QCoreApplication::instance(), [next, fail](QFuture<T> done) {
            try {
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                    next();
                } else {
                    next(done.result());
                }
            } catch (...) {
                fail(CaughtError::unwrapped(std::current_exception()));
            }
        });
}

bool countsAsFailure(AttachmentReadKind kind)
{
    return kind == AttachmentReadKind::missing || kind == AttachmentReadKind::couldNotOpen
        || kind == AttachmentReadKind::passwordProtected;
}

bool isHashed(AttachmentReadKind kind)
{
    return kind != AttachmentReadKind::missing && kind != AttachmentReadKind::unsupported;
}

// The state of one run; kept alive by the continuations that are waiting.
class Run : public std::enable_shared_from_this<Run> {
public:
    Run(AttachmentIndexer::Listing listing, AttachmentIndexService index, AttachmentIndexer::Reader reader,
        AttachmentIndexer::OnBatch onBatch, AttachmentIndexer::OnStart onStart,
        AttachmentIndexer::ShouldStop shouldStop)
        : listing_(std::move(listing)), index_(std::move(index)), reader_(std::move(reader)),
          onBatch_(std::move(onBatch)), onStart_(std::move(onStart)), shouldStop_(std::move(shouldStop))
    {
    }

    QFuture<IndexRunReport> start()
    {
        clock_.start();
        promise_.start();
        const auto self = shared_from_this();
        try {
            after(
                listing_(), [self](const QList<AttachmentRecord> &list) { self->prepare(list, false); },
                [self](const std::exception_ptr &error) { self->startFailed(error); });
        } catch (...) {
            startFailed(CaughtError::unwrapped(std::current_exception()));
        }
        return promise_.future();
    }

private:
    void prepare(const QList<AttachmentRecord> &list, bool rebuilding)
    {
        const auto self = shared_from_this();
        const auto unusable = [self, list, rebuilding](const std::exception_ptr &error) {
            if (rebuilding || !isIndexUnusable(error)) {
                self->startFailed(error);
                return;
            }
            qWarning().noquote() << "AttachmentIndexer: index unusable, rebuilding:" << CaughtError::text(error);
            self->index_.deleteIndex();
            self->rebuilt_ = true;
            self->prepare(list, true);
        };
        after(
            index_.sync(list),
            [self, unusable](const IndexSyncReport &) {
                after(
                    self->index_.progress(), [self](const IndexProgress &progress) { self->begin(progress); },
                    unusable);
            },
            unusable);
    }

    void begin(const IndexProgress &progress)
    {
        first_ = !progress.firstPassComplete;
        pendingAtStart_ = progress.pending;
        toReadAtStart_ = progress.toRead();
        guarded([&] {
            if (onStart_)
                onStart_(progress);
            nextBatch();
        });
    }

    void nextBatch()
    {
        if (stopRequested()) {
            stopped();
            return;
        }
        const auto self = shared_from_this();
        after(
            index_.pendingBatch(),
            [self](const QList<PendingAttachment> &batch) {
                if (batch.isEmpty()) {
                    self->endReading();
                    return;
                }
                self->batch_ = batch;
                self->outcomes_.clear();
                self->batchClock_.start();
                self->readNext();
            },
            failure());
    }

    void readNext()
    {
        // Asked before every file too, so that quitting does not wait for a whole
        // batch. The batch read so far is not saved: its last read may have been
        // cut short by the host shutting down, and the rows stay pending.
        if (stopRequested()) {
            stopped();
            return;
        }
        if (outcomes_.size() == static_cast<size_t>(batch_.size())) {
            readingMs_ += static_cast<double>(batchClock_.nsecsElapsed()) / 1e6;
            hashAndSave();
            return;
        }
        const PendingAttachment attachment = batch_[static_cast<qsizetype>(outcomes_.size())];
        const auto self = shared_from_this();
        const auto store = [self, attachment](const AttachmentReadOutcome &outcome) {
            self->outcomes_[attachment.attachmentRowId] = outcome;
            self->readNext();
        };
        const auto readerFailed = [store](const std::exception_ptr &error) {
            qWarning().noquote() << "AttachmentIndexer: reader failed:" << CaughtError::logged(error).typeName;
            store(AttachmentReadOutcome::of(AttachmentReadKind::couldNotOpen));
        };
        QFuture<AttachmentReadOutcome> reading;
        try {
            reading = reader_(attachment.path);
        } catch (...) {
            readerFailed(CaughtError::unwrapped(std::current_exception()));
            return;
        }
        after(reading, store, readerFailed);
    }

    void hashAndSave()
    {
        QStringList paths;
        for (const PendingAttachment &attachment : batch_) {
            if (isHashed(outcomes_.at(attachment.attachmentRowId).kind))
                paths.append(attachment.path);
        }
        const auto self = shared_from_this();
        after(
            ContentHash::ofFiles(paths),
            [self](const ContentHash::Fingerprints &byPath) {
                Fingerprints hashes;
                for (const PendingAttachment &attachment : self->batch_) {
                    if (isHashed(self->outcomes_.at(attachment.attachmentRowId).kind))
                        hashes[attachment.attachmentRowId] = byPath.at(attachment.path);
                }
                after(
                    self->index_.saveBatch(self->outcomes_, hashes), [self] { self->batchSaved(); },
                    self->failure());
            },
            failure());
    }

    void batchSaved()
    {
        for (const auto &[rowId, outcome] : outcomes_) {
            ++read_;
            if (countsAsFailure(outcome.kind))
                ++failed_;
        }
        guarded([&] {
            if (onBatch_)
                onBatch_({toReadAtStart_ - pendingAtStart_ + read_, toReadAtStart_, pendingAtStart_ - read_,
                          readingMs_ / read_});
            nextBatch();
        });
    }

    // Search may start before fingerprints exist, so the first pass is marked first.
    void endReading()
    {
        if (!first_) {
            nextFingerprints();
            return;
        }
        const auto self = shared_from_this();
        after(
            index_.markFirstPassComplete(), [self] { self->nextFingerprints(); }, failure());
    }

    void nextFingerprints()
    {
        if (stopRequested()) {
            completed();
            return;
        }
        const auto self = shared_from_this();
        after(
            index_.unfingerprinted(),
            [self](const QList<PendingAttachment> &rows) {
                if (rows.isEmpty()) {
                    self->completed();
                    return;
                }
                QStringList paths;
                for (const PendingAttachment &row : rows)
                    paths.append(row.path);
                after(
                    ContentHash::ofFiles(paths),
                    [self, rows](const ContentHash::Fingerprints &byPath) {
                        Fingerprints hashes;
                        for (const PendingAttachment &row : rows)
                            hashes[row.attachmentRowId] = byPath.at(row.path);
                        after(
                            self->index_.saveFingerprints(hashes), [self] { self->nextFingerprints(); },
                            self->failure());
                    },
                    self->failure());
            },
            failure());
    }

    bool stopRequested() const { return shouldStop_ && shouldStop_(); }

    void completed() { finish({true, false, first_, read_, failed_, elapsed(), rebuilt_, nullptr}); }

    void stopped() { finish({false, true, first_, read_, failed_, elapsed(), rebuilt_, nullptr}); }

    void startFailed(const std::exception_ptr &error)
    {
        qWarning().noquote() << "AttachmentIndexer: could not start:" << CaughtError::text(error);
        finish({false, false, false, 0, 0, elapsed(), false, error});
    }

    void runFailed(const std::exception_ptr &error)
    {
        qWarning().noquote() << "AttachmentIndexer: run failed:" << CaughtError::text(error);
        finish({false, false, first_, 0, 0, elapsed(), false, error});
    }

    std::function<void(const std::exception_ptr &)> failure()
    {
        return [self = shared_from_this()](const std::exception_ptr &error) { self->runFailed(error); };
    }

    // For steps that call back into the caller's code.
    template <typename Step> void guarded(Step step)
    {
        try {
            step();
        } catch (...) {
            runFailed(std::current_exception());
        }
    }

    void finish(const IndexRunReport &report)
    {
        if (finished_)
            return;
        finished_ = true;
        promise_.addResult(report);
        promise_.finish();
    }

    std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(clock_.elapsed()); }

    AttachmentIndexer::Listing listing_;
    AttachmentIndexService index_;
    AttachmentIndexer::Reader reader_;
    AttachmentIndexer::OnBatch onBatch_;
    AttachmentIndexer::OnStart onStart_;
    AttachmentIndexer::ShouldStop shouldStop_;

    QPromise<IndexRunReport> promise_;
    bool finished_ = false;
    QElapsedTimer clock_;
    bool first_ = false;
    bool rebuilt_ = false;
    int pendingAtStart_ = 0; // P
    int toReadAtStart_ = 0;  // C
    int read_ = 0;           // R
    int failed_ = 0;         // F
    double readingMs_ = 0;   // T

    QList<PendingAttachment> batch_;
    ReadOutcomes outcomes_;
    QElapsedTimer batchClock_;
};

} // namespace

QFuture<IndexRunReport> AttachmentIndexer::run(OnBatch onBatch, OnStart onStart, ShouldStop shouldStop) const
{
    return std::make_shared<Run>(listAttachments_, index_, read_, std::move(onBatch), std::move(onStart),
                                 std::move(shouldStop))
        ->start();
}
