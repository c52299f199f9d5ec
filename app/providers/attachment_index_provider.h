#pragma once

#include "attachment_index_status.h"
#include "delay_timer.h"
#include "failed_attachment_detail.h"
#include "services/index/attachment_index_service.h"
#include "services/index/attachment_indexer.h"
#include "services/library/library_change_check.h"
#include "waiters.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class DatabaseService;

namespace embedding {
class BinaryMessenger;
}

// What the index holder works with. Production wiring fills it from the attachment
// index of the open library; tests give fakes.
struct AttachmentIndexSources {
    std::function<QFuture<IndexRunReport>(AttachmentIndexer::OnBatch, AttachmentIndexer::OnStart,
                                          AttachmentIndexer::ShouldStop)>
        run;
    std::function<QFuture<IndexProgress>()> progress;
    std::function<QFuture<AttachmentSummary>()> summary;
    std::function<QFuture<QList<FailedAttachment>>()> failedAttachments;
    std::function<QFuture<QHash<qint64, MessagePlace>>(const QList<qint64> &)> placeMessages;
    // The index itself, which exports and the search read; absent in some tests.
    std::optional<AttachmentIndexService> index;
};

// The attachment index as the views see it: starts indexing runs at start-up and
// when the library changes (one at a time, with at most one more queued), turns
// their progress into the status line, logs each run, and answers the attachments
// dialog. UI thread.
class AttachmentIndexProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(QString line READ lineName NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int done READ done NOTIFY changed)
    Q_PROPERTY(int toRead READ toRead NOTIFY changed)
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)
    Q_PROPERTY(int missing READ missing NOTIFY changed)
    Q_PROPERTY(int couldNotOpen READ couldNotOpen NOTIFY changed)
    Q_PROPERTY(int passwordProtected READ passwordProtected NOTIFY changed)
public:
    static constexpr std::chrono::seconds kReadingLineDelay{5};
    static constexpr double kInitialMsPerAttachment = 120;

    AttachmentIndexProvider(AttachmentIndexSources sources, std::unique_ptr<LibraryChangeCheck> changeCheck,
                            std::unique_ptr<DelayTimer> timer = std::make_unique<QtDelayTimer>(),
                            QObject *parent = nullptr);
    ~AttachmentIndexProvider() override;

    // Starts watching the library and runs at once.
    void start();
    // A run, or a request for one more after the active run. Finishes when no run is
    // left to do.
    QFuture<void> runNow();
    void libraryChanged();
    // The user dismissed the line.
    Q_INVOKABLE void close();
    QFuture<AttachmentSummary> summary() const;
    QFuture<QList<FailedAttachmentDetail>> failedAttachments() const;
    // No notification and no new run afterwards; a run in progress stops at its next batch.
    void dispose();

    const AttachmentIndexStatus &status() const { return m_status; }
    const std::optional<AttachmentIndexService> &index() const { return m_sources.index; }

    QString lineName() const { return nameOf(m_status.line); }
    QString text() const { return AttachmentIndexTexts::lineText(m_status); }
    int done() const { return m_status.done; }
    int toRead() const { return m_status.toRead; }
    int remaining() const { return m_status.remaining; }
    int missing() const { return m_status.missing; }
    int couldNotOpen() const { return m_status.couldNotOpen; }
    int passwordProtected() const { return m_status.passwordProtected; }

signals:
    void changed();

private:
    void set(const AttachmentIndexStatus &status);
    std::chrono::microseconds estimateFor(int attachments) const;
    void beginRun();
    void runStarted(const IndexProgress &progress);
    void batchSaved(const IndexBatchProgress &batch);
    void runEnded(const IndexRunReport &report);
    void decideLine(const IndexRunReport &report, const std::optional<IndexProgress> &progress,
                    const std::optional<AttachmentSummary> &summary);
    void endChain();

    AttachmentIndexSources m_sources;
    std::unique_ptr<LibraryChangeCheck> m_changeCheck;
    std::unique_ptr<DelayTimer> m_timer;
    AttachmentIndexStatus m_status;
    double m_msPerAttachment = kInitialMsPerAttachment;
    bool m_running = false;
    bool m_rerunRequested = false;
    bool m_disposed = false;
    bool m_shown = false; // the current run has made its line visible
    Waiters m_runWaiters;
};

// The holder for a library's own attachment index: the index service, an indexer
// over the library's attachments reading through the host, and a change check
// every 60 seconds. Starts it when start is true. Building runs nothing yet.
AttachmentIndexProvider *productionAttachmentIndexing(const DatabaseService &database, bool start,
                                                      embedding::BinaryMessenger *messenger,
                                                      QObject *parent = nullptr);
