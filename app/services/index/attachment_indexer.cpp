/*
 * Drives one indexing run as a chain of futures, in which each step starts the next from a
 * continuation on the application's thread. The members of the run are therefore touched by one
 * step at a time and need no lock. Control loops twice: over batches of pending files until none
 * is left, then over rows without a fingerprint. Outcomes gather in memory between saves and are
 * counted only once stored. Whichever way the run ends, it passes through finish(), which delivers
 * a single report.
 */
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

// Decides whether deleting the index could help. The error is rethrown because its type can only
// be told by catching it, so the pointer must not be null. An error from the listing or a
// cancelled future is neither of the two types and leaves the index alone.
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
            // An exception thrown by next itself also reaches fail, not just one carried by the
            // future.
            try {
                if constexpr (std::is_void_v<T>) {
                    // A void future has no result to fetch; waiting on it rethrows a stored error,
                    // as result() does for the others. The future has already finished here, so
                    // neither call blocks.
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

// An unsupported file adds to the files read but not to the failures.
bool countsAsFailure(AttachmentReadKind kind)
{
    return kind == AttachmentReadKind::missing || kind == AttachmentReadKind::couldNotOpen
        || kind == AttachmentReadKind::passwordProtected;
}

// Files that could not be opened or are password-protected are fingerprinted too, which lets the
// summary count copies of one such file as a single content.
bool isHashed(AttachmentReadKind kind)
{
    return kind != AttachmentReadKind::missing && kind != AttachmentReadKind::unsupported;
}

// Recognition can take minutes for one file; such work is saved before the next file.
bool tookRecognition(const AttachmentReadOutcome &outcome)
{
    if (!outcome.text)
        return false;
    const AttachmentTextSource source = outcome.text->source;
    return source == AttachmentTextSource::imageOcr || source == AttachmentTextSource::pdfOcr
        || source == AttachmentTextSource::pdfMixed;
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

    // The run must already be owned by a shared_ptr, or shared_from_this() throws. The promise is
    // started before any work, so even a failure at the first step finds it ready for a report.
    QFuture<IndexRunReport> start()
    {
        clock_.start();
        promise_.start();
        const auto self = shared_from_this();
        // The listing is the caller's code and may throw before it returns a future. That case and
        // an error inside the future both end in startFailed().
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
    // Brings the index in step with the list, then reads its progress. An error in either step
    // goes to the same handler, which may delete the index and come back here once with the same
    // list.
    void prepare(const QList<AttachmentRecord> &list, bool rebuilding)
    {
        const auto self = shared_from_this();
        const auto unusable = [self, list, rebuilding](const std::exception_ptr &error) {
            // The flag limits rebuilding to one attempt: if a fresh index fails as well, the run
            // ends instead of deleting and retrying for ever. Errors that are not about the index
            // end it at once.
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
        // These values are taken once, before the first file is read, so that later progress is
        // measured against fixed totals.
        first_ = !progress.firstPassComplete;
        pendingAtStart_ = progress.pending;
        toReadAtStart_ = progress.toRead();
        // This runs as a continuation whose error handler is the rebuilding one. Without the
        // guard, an exception from the caller's onStart could be taken for an unusable index and
        // get it deleted.
        guarded([&] {
            if (onStart_)
                onStart_(progress);
            nextBatch();
        });
    }

    // Fetches the next batch only after the last one is saved. The loop ends when an empty batch
    // comes back, so it depends on saved rows no longer being pending.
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
                self->position_ = 0;
                self->readNext();
            },
            failure());
    }

    // Outcomes are saved at the end of the batch, or at once after recognition work.
    void readNext()
    {
        // Asked before every file too, so that quitting does not wait for a whole
        // batch. What the batch read so far and did not save stays pending: its last
        // read may have been cut short by the host shutting down.
        if (stopRequested()) {
            stopped();
            return;
        }
        // Nothing is left to save when the last file of the batch took recognition, since that
        // file was saved at once. Going straight on also keeps batchSaved() from running with no
        // file counted.
        if (position_ == batch_.size()) {
            if (outcomes_.empty())
                nextBatch();
            else
                hashAndSave();
            return;
        }
        // The position moves on before the reading starts, so when a save in mid-batch returns to
        // readNext(), it resumes at the following file.
        const PendingAttachment attachment = batch_[position_++];
        const auto self = shared_from_this();
        readClock_.start();
        const auto store = [self, attachment](const AttachmentReadOutcome &outcome) {
            // One clock is enough because files are read one at a time. Hashing and saving fall
            // outside the measured span.
            self->readingMs_ += static_cast<double>(self->readClock_.nsecsElapsed()) / 1e6;
            self->outcomes_[attachment.attachmentRowId] = outcome;
            if (tookRecognition(outcome))
                self->hashAndSave();
            else
                self->readNext();
        };
        // A failing reader costs one file, not the run: the file is stored as one that could not
        // be opened, and reading continues.
        const auto readerFailed = [store](const std::exception_ptr &error) {
            qWarning().noquote() << "AttachmentIndexer: reader failed:" << CaughtError::logged(error).typeName;
            store(AttachmentReadOutcome::of(AttachmentReadKind::couldNotOpen));
        };
        QFuture<AttachmentReadOutcome> reading;
        // Catches a reader that throws before it returns a future; errors inside the future are
        // handled by after() below.
        try {
            reading = reader_(attachment.path);
        } catch (...) {
            readerFailed(CaughtError::unwrapped(std::current_exception()));
            return;
        }
        after(reading, store, readerFailed);
    }

    // Saves whatever has been read since the last save. If the third file of a batch of five takes
    // recognition, files one to three are saved right after it and files four and five at the
    // batch's end.
    void hashAndSave()
    {
        QList<PendingAttachment> hashed;
        for (const PendingAttachment &attachment : batch_) {
            const auto outcome = outcomes_.find(attachment.attachmentRowId);
            // batch_ also holds files saved earlier and files not yet read. Neither has an entry
            // in outcomes_, so both are passed over.
            if (outcome != outcomes_.end() && isHashed(outcome->second.kind))
                hashed.append(attachment);
        }
        QStringList paths;
        for (const PendingAttachment &attachment : hashed)
            paths.append(attachment.path);
        const auto self = shared_from_this();
        after(
            ContentHash::ofFiles(paths),
            [self, hashed](const ContentHash::Fingerprints &byPath) {
                Fingerprints hashes;
                // Hashes come back by path but are stored by row, so rows that share a path get
                // the same one.
                for (const PendingAttachment &attachment : hashed)
                    hashes[attachment.attachmentRowId] = byPath.at(attachment.path);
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
            if (outcome.pagesNotRead > 0)
                ++partlyRead_;
        }
        // Cleared only now that the save has succeeded. Entries left in place would be saved and
        // counted again with the next files.
        outcomes_.clear();
        guarded([&] {
            // With 100 files to read in all, 40 of them pending at the start and 10 read since,
            // this reports 70 done of 100 and 30 remaining. If those 10 took 2000 ms, the average
            // is 200 ms. The division is sound because a save happens only with at least one
            // outcome, so read_ is at least 1 here.
            if (onBatch_)
                onBatch_({toReadAtStart_ - pendingAtStart_ + read_, toReadAtStart_, pendingAtStart_ - read_,
                          readingMs_ / read_});
            readNext();
        });
    }

    // Search may start before fingerprints exist, so the first pass is marked first.
    void endReading()
    {
        // A later run finds the first pass already marked and goes straight to the fingerprints.
        if (!first_) {
            nextFingerprints();
            return;
        }
        const auto self = shared_from_this();
        after(
            index_.markFirstPassComplete(), [self] { self->nextFingerprints(); }, failure());
    }

    // Repeats until no row lacks a fingerprint, so it depends on saveFingerprints() taking the
    // rows it is given off that list.
    void nextFingerprints()
    {
        // A stop at this point still counts as completed, because all reading is done. Rows left
        // without a fingerprint are found again by the next run.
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

    // Without a callback the run is never asked to stop.
    bool stopRequested() const { return shouldStop_ && shouldStop_(); }

    // The values are matched to the fields of IndexRunReport by position, here and in the other
    // three reports, so a change to the order of its fields must be made in all four. first_ keeps
    // its value from the start of the run, even if the first pass has been marked since.
    void completed() { finish({true, false, first_, read_, failed_, elapsed(), rebuilt_, nullptr, partlyRead_}); }

    void stopped() { finish({false, true, first_, read_, failed_, elapsed(), rebuilt_, nullptr, partlyRead_}); }

    void startFailed(const std::exception_ptr &error)
    {
        qWarning().noquote() << "AttachmentIndexer: could not start:" << CaughtError::text(error);
        finish({false, false, false, 0, 0, elapsed(), false, error, 0});
    }

    // The error travels inside an ordinary result, so the caller's future does not fail. Neither
    // completed nor stopped is set.
    void runFailed(const std::exception_ptr &error)
    {
        qWarning().noquote() << "AttachmentIndexer: run failed:" << CaughtError::text(error);
        finish({false, false, first_, 0, 0, elapsed(), false, error, 0});
    }

    // The handler holds a strong pointer, which keeps the run alive for as long as a step is
    // waiting.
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
        // An error can still arrive after the report is out, for instance from a step that threw
        // after finishing. The first report stands and later ones are dropped.
        if (finished_)
            return;
        finished_ = true;
        // The result must be added before finish(), since a finished promise takes no more
        // results.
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
    int partlyRead_ = 0;
    double readingMs_ = 0;   // T

    QList<PendingAttachment> batch_;
    qsizetype position_ = 0; // the next one of batch_ to read
    ReadOutcomes outcomes_;  // read, not yet saved
    QElapsedTimer readClock_;
};

} // namespace

// Each call makes a run of its own with copies of the listing, index and reader, so the indexer
// itself need not outlive the run.
QFuture<IndexRunReport> AttachmentIndexer::run(OnBatch onBatch, OnStart onStart, ShouldStop shouldStop) const
{
    return std::make_shared<Run>(listAttachments_, index_, read_, std::move(onBatch), std::move(onStart),
                                 std::move(shouldStop))
        ->start();
}
