#include "attachment_index_provider.h"

#include "services/index/attachment_text_extractor.h"
#include "services/library/database_service.h"
#include "services/diagnostics/diagnostics_log.h"
#include "settled.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

AttachmentIndexProvider::AttachmentIndexProvider(AttachmentIndexSources sources,
                                                 std::unique_ptr<LibraryChangeCheck> changeCheck,
                                                 std::unique_ptr<DelayTimer> timer, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_changeCheck(std::move(changeCheck)),
      m_timer(std::move(timer))
{
}

AttachmentIndexProvider::~AttachmentIndexProvider()
{
    dispose();
}

void AttachmentIndexProvider::start()
{
    if (m_changeCheck)
        m_changeCheck->start([this] { libraryChanged(); });
    runNow();
}

QFuture<void> AttachmentIndexProvider::runNow()
{
    if (m_disposed)
        return QtFuture::makeReadyFuture();
    QFuture<void> finished = m_runWaiters.add();
    if (m_running) {
        m_rerunRequested = true;
    } else {
        // A run starting now covers every earlier request.
        m_rerunRequested = false;
        beginRun();
    }
    return finished;
}

void AttachmentIndexProvider::libraryChanged()
{
    if (m_running)
        m_rerunRequested = true;
    else
        runNow();
}

void AttachmentIndexProvider::close()
{
    AttachmentIndexStatus status = m_status;
    status.line = AttachmentIndexLine::hidden;
    set(status);
}

QFuture<AttachmentSummary> AttachmentIndexProvider::summary() const
{
    return m_sources.summary();
}

QFuture<QList<FailedAttachmentDetail>> AttachmentIndexProvider::failedAttachments() const
{
    const auto placeMessages = m_sources.placeMessages;
    // Grouping needs nothing of this holder, so it may finish on a worker.
    return m_sources.failedAttachments()
        .then([placeMessages](const QList<FailedAttachment> &rows) {
            if (rows.isEmpty())
                return QtFuture::makeReadyFuture(QList<FailedAttachmentDetail>());
            QList<qint64> messageRowIds;
            for (const FailedAttachment &row : rows)
                messageRowIds.append(row.messageRowId);
            return placeMessages(messageRowIds).then([rows](QFuture<QHash<qint64, MessagePlace>> placed) {
                const auto places = settle(placed);
                if (!places.ok())
                    qWarning().noquote() << "AttachmentIndexProvider: could not place messages:"
                                         << CaughtError::text(places.error);
                return FailedAttachmentDetail::grouped(rows,
                                                       places.value.value_or(QHash<qint64, MessagePlace>()));
            });
        })
        .unwrap();
}

void AttachmentIndexProvider::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_timer->cancel();
    if (m_changeCheck)
        m_changeCheck->stop();
    m_runWaiters.finishAll();
}

void AttachmentIndexProvider::set(const AttachmentIndexStatus &status)
{
    m_status = status;
    if (!m_disposed)
        emit changed();
}

std::chrono::microseconds AttachmentIndexProvider::estimateFor(int attachments) const
{
    return std::chrono::microseconds(std::llround(attachments * m_msPerAttachment * 1000));
}

void AttachmentIndexProvider::beginRun()
{
    m_running = true;
    m_shown = false;
    // The indexer may outlive this holder; its callbacks check that it is still here.
    const QPointer<AttachmentIndexProvider> self(this);
    const auto report = m_sources.run(
        [self](const IndexBatchProgress &batch) {
            if (self)
                self->batchSaved(batch);
        },
        [self](const IndexProgress &progress) {
            if (self)
                self->runStarted(progress);
        },
        [self] { return !self || self->m_disposed; });
    whenSettled(report, this, [this](const Settled<IndexRunReport> &ended) {
        IndexRunReport report = ended.value.value_or(IndexRunReport{});
        if (!ended.ok())
            report.error = ended.error;
        runEnded(report);
    });
}

void AttachmentIndexProvider::runStarted(const IndexProgress &progress)
{
    const bool first = !progress.firstPassComplete;
    const int pending = progress.pending;
    AttachmentIndexStatus status = m_status;
    status.done = progress.toRead() - pending;
    status.toRead = progress.toRead();
    status.remaining = pending;
    status.estimate = estimateFor(pending);
    if (pending == 0) {
        m_status = status;
    } else if (first) {
        m_shown = true;
        status.line = AttachmentIndexLine::firstRead;
        set(status);
    } else if (*status.estimate < kReadingLineDelay) {
        // Short catch-up runs stay invisible unless they outlast the delay.
        m_status = status;
        m_timer->start(kReadingLineDelay, [this] {
            if (!m_running || m_disposed)
                return;
            m_shown = true;
            AttachmentIndexStatus reading = m_status;
            reading.line = AttachmentIndexLine::reading;
            set(reading);
        });
    } else {
        m_shown = true;
        status.line = AttachmentIndexLine::reading;
        set(status);
    }
}

void AttachmentIndexProvider::batchSaved(const IndexBatchProgress &batch)
{
    m_msPerAttachment = batch.msPerAttachment;
    AttachmentIndexStatus status = m_status;
    status.done = batch.done;
    status.toRead = batch.toRead;
    status.remaining = batch.remaining;
    status.estimate = estimateFor(batch.remaining);
    if (m_shown)
        set(status);
    else
        m_status = status;
}

void AttachmentIndexProvider::runEnded(const IndexRunReport &report)
{
    m_timer->cancel();
    DiagnosticsLog::event(
        QStringLiteral("attachments.index"),
        {{QStringLiteral("completed"), report.completed},
         {QStringLiteral("stopped"), report.stopped},
         {QStringLiteral("first"), report.first},
         {QStringLiteral("read"), report.read},
         {QStringLiteral("failed"), report.failed},
         {QStringLiteral("ms"),
          QVariant::fromValue(std::chrono::duration_cast<std::chrono::microseconds>(report.ms))},
         {QStringLiteral("rebuilt"), report.rebuilt},
         {QStringLiteral("partlyRead"), report.partlyRead}});
    if (m_disposed) {
        m_running = false;
        endChain();
        return;
    }
    if (report.error) {
        DiagnosticsLog::event(QStringLiteral("attachments.index.error"),
                              {{QStringLiteral("error"), CaughtError::logged(report.error).typeName}});
        m_running = false;
        AttachmentIndexStatus status = m_status;
        status.line = AttachmentIndexLine::error;
        set(status);
        endChain();
        return;
    }
    if (report.stopped) {
        m_running = false;
        endChain();
        return;
    }
    whenSettled(m_sources.progress(), this, [this, report](const Settled<IndexProgress> &progress) {
        if (!progress.ok())
            qWarning().noquote() << "AttachmentIndexProvider: progress unavailable:"
                                 << CaughtError::text(progress.error);
        whenSettled(m_sources.summary(), this,
                    [this, report, progress](const Settled<AttachmentSummary> &summary) {
                        if (!summary.ok())
                            qWarning().noquote() << "AttachmentIndexProvider: summary unavailable:"
                                                 << CaughtError::text(summary.error);
                        decideLine(report, progress.value, summary.value);
                    });
    });
}

void AttachmentIndexProvider::decideLine(const IndexRunReport &report,
                                         const std::optional<IndexProgress> &progress,
                                         const std::optional<AttachmentSummary> &summary)
{
    m_running = false;
    if (m_disposed) {
        endChain();
        return;
    }
    AttachmentIndexStatus status = m_status;
    if (progress) {
        status.done = progress->toRead() - progress->pending;
        status.toRead = progress->toRead();
        status.remaining = 0;
        status.missing = summary ? summary->missing : progress->missing;
        status.couldNotOpen = summary ? summary->unreadable : progress->unreadable;
        status.passwordProtected = summary ? summary->passwordProtected : progress->passwordProtected;
    }
    // Not stored in the index: counted from the runs of this session.
    status.partlyRead += report.partlyRead;
    if (report.first && report.read > 0) {
        const bool clean =
            status.missing + status.couldNotOpen + status.passwordProtected + status.partlyRead == 0;
        status.line = clean ? AttachmentIndexLine::finished : AttachmentIndexLine::failures;
    } else if (report.failed == 0 && report.partlyRead == 0) {
        if (status.line == AttachmentIndexLine::reading || status.line == AttachmentIndexLine::firstRead)
            status.line = AttachmentIndexLine::hidden;
    } else {
        status.line = AttachmentIndexLine::failures;
    }
    set(status);
    if (m_rerunRequested) {
        m_rerunRequested = false;
        beginRun();
        return;
    }
    endChain();
}

void AttachmentIndexProvider::endChain()
{
    m_runWaiters.finishAll();
}

AttachmentIndexProvider *productionAttachmentIndexing(const DatabaseService &database, bool start,
                                                      embedding::BinaryMessenger *messenger, QObject *parent)
{
    AttachmentIndexService index;
    index.forDatabase(database.dbPath());
    const auto extractor = std::make_shared<AttachmentTextExtractor>(messenger);
    const auto indexer = std::make_shared<AttachmentIndexer>(
        [database] { return database.listAttachments(); }, index,
        [extractor](const QString &path) { return extractor->read(path); });
    auto changeCheck = std::make_unique<LibraryChangeCheck>(
        [database] { return database.libraryFingerprint(); }, std::chrono::seconds(60));
    AttachmentIndexSources sources{
        .run =
            [indexer](auto onBatch, auto onStart, auto shouldStop) {
                return indexer->run(std::move(onBatch), std::move(onStart), std::move(shouldStop));
            },
        .progress = [index] { return index.progress(); },
        .summary = [index] { return index.summary(); },
        .failedAttachments = [index] { return index.failedAttachments(); },
        .placeMessages = [database](const QList<qint64> &rowIds) { return database.placeMessages(rowIds); },
        .index = index,
    };
    auto *provider = new AttachmentIndexProvider(std::move(sources), std::move(changeCheck),
                                                 std::make_unique<QtDelayTimer>(), parent);
    if (start)
        provider->start();
    return provider;
}
