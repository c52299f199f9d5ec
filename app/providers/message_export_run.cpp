// The export run of the open conversation: one at a time, every message of the range
// loaded, attachment texts gathered, the document built and saved, the written file
// hashed and remembered, each step logged.
#include "message_list_provider.h"

#include "export_prompt.h"
#include "services/export/csv_export_service.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/export/export_integrity.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"
#include "settled.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTime>
#include <QtConcurrent>

#include <chrono>
#include <cmath>

namespace {

using std::chrono::microseconds;

QVariant duration(const QElapsedTimer &clock)
{
    return QVariant::fromValue(microseconds(clock.nsecsElapsed() / 1000));
}

QString statusName(ExportOutcome::Status status)
{
    switch (status) {
    case ExportOutcome::Status::saved:
        return QStringLiteral("saved");
    case ExportOutcome::Status::cancelled:
        return QStringLiteral("cancelled");
    case ExportOutcome::Status::refused:
        return QStringLiteral("refused");
    case ExportOutcome::Status::failed:
        return QStringLiteral("failed");
    case ExportOutcome::Status::busy:
        return QStringLiteral("busy");
    }
    return {};
}

const QString kConversationChanged =
    QStringLiteral("The conversation changed while it was being loaded for the export, so the export was "
                   "stopped. Export it again.");

} // namespace

struct MessageListProvider::ExportRun {
    QString format;
    QElapsedTimer clock;
    quint64 generation = 0;
    int messages = 0;
    QVariant load;
};

QVariantMap ExportOutcome::toMap() const
{
    return {{QStringLiteral("status"), statusName(status)},
            {QStringLiteral("path"), path},
            {QStringLiteral("error"), error}};
}

QVariant MessageListProvider::exportPrompt(const QString &formatLabel) const
{
    const std::optional<MessageTally> tally = totalMessageCount();
    const qint64 messages = tally ? tally->allMessages : m_messages.size();
    const qint64 images = tally ? tally->imageMessages : imageCount();
    const auto prompt = ExportPrompt::forExport(formatLabel, messages, images, m_dateFrom, m_dateTo);
    return prompt ? QVariant(prompt->toMap()) : QVariant();
}

void MessageListProvider::startExport(const QString &format, const QString &displayName, bool newestFirst,
                                      bool whole)
{
    const auto run = [this, format, displayName, newestFirst] {
        QFuture<ExportOutcome> outcome;
        if (format == QLatin1String("txt"))
            outcome = exportToTxt(displayName, newestFirst);
        else if (format == QLatin1String("csv"))
            outcome = exportToCsv(displayName, newestFirst);
        else if (format == QLatin1String("html"))
            outcome = exportToHtml(displayName, newestFirst);
        else
            outcome = exportToPdf(displayName, newestFirst);
        thenOn(outcome, this, [this](const ExportOutcome &ended) { emit exportEnded(ended.toMap()); });
    };
    // Dropping the ranges reloads the window, which must not happen under a running export.
    if (!whole || m_isExporting) {
        run();
        return;
    }
    QFuture<void> dropped = m_dropSearchRange ? m_dropSearchRange() : QtFuture::makeReadyFuture();
    thenOn(thenOn(dropped, this, [this] { return clearDateRange(); }).unwrap(), this, run);
}

ExportRequest MessageListProvider::requestFor(const ExportAttachmentTexts &texts, const QString &displayName,
                                              bool newestFirst) const
{
    const auto day = [](const std::optional<QDate> &date) {
        return date ? std::optional<QDateTime>(QDateTime(*date, QTime(0, 0))) : std::nullopt;
    };
    return {.texts = texts,
            .handleId = isGroup() ? std::nullopt : std::optional<QString>(handleIdText()),
            .displayName = displayName,
            .dateTo = day(m_dateTo),
            .dateFrom = day(m_dateFrom),
            .messages = sortedMessages(newestFirst),
            .participants = participants()};
}

ExportProgress MessageListProvider::progressRelay()
{
    // Writers report from their worker; the report is applied here, if this holder is still alive.
    return [self = QPointer<MessageListProvider>(this)](int done, int total) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, total] {
                if (self)
                    self->onExportProgress(done, total);
            },
            Qt::QueuedConnection);
    };
}

QFuture<ExportOutcome> MessageListProvider::exportToTxt(const QString &displayName, bool newestFirst)
{
    return runExport(QStringLiteral("txt"),
                     [this, displayName, newestFirst](const ExportAttachmentTexts &texts) {
                         return TxtExportService::exportConversation(
                             requestFor(texts, displayName, newestFirst), m_chooseSaveLocation);
                     });
}

QFuture<ExportOutcome> MessageListProvider::exportToCsv(const QString &displayName, bool newestFirst)
{
    return runExport(QStringLiteral("csv"),
                     [this, displayName, newestFirst](const ExportAttachmentTexts &texts) {
                         return CsvExportService::exportConversation(
                             requestFor(texts, displayName, newestFirst), m_chooseSaveLocation);
                     });
}

QFuture<ExportOutcome> MessageListProvider::exportToHtml(const QString &displayName, bool newestFirst)
{
    return runExport(
        QStringLiteral("html"), [this, displayName, newestFirst](const ExportAttachmentTexts &texts) {
            return HtmlExportService::exportConversation(requestFor(texts, displayName, newestFirst),
                                                         progressRelay(), m_chooseSaveLocation);
        });
}

QFuture<ExportOutcome> MessageListProvider::exportToPdf(const QString &displayName, bool newestFirst)
{
    return runExport(
        QStringLiteral("pdf"), [this, displayName, newestFirst](const ExportAttachmentTexts &texts) {
            return PdfExportService::exportConversation(requestFor(texts, displayName, newestFirst),
                                                        progressRelay(), m_chooseSaveLocation);
        });
}

QFuture<ExportAttachmentTexts> MessageListProvider::attachmentTextsForExport()
{
    if (!m_attachmentLookup)
        return QtFuture::makeReadyFuture(ExportAttachmentTexts());
    QList<qint64> messageRowIds;
    messageRowIds.reserve(m_messages.size());
    for (const Message &message : m_messages)
        messageRowIds.append(message.rowid);
    return whenSettled(m_attachmentLookup(messageRowIds), this,
                       [](const Settled<QList<ExportedAttachment>> &attachments) {
                           if (attachments.ok())
                               return ExportAttachmentTexts::of(*attachments.value);
                           // The export goes on without attachment texts.
                           DiagnosticsLog::failure(QStringLiteral("export.attachmentText"),
                                                   CaughtError::logged(attachments.error));
                           return ExportAttachmentTexts();
                       });
}

void MessageListProvider::onExportProgress(int done, int total)
{
    if (total <= 0 || !m_isExporting)
        return;
    const double progress = double(done) / total;
    if (m_exportProgress && std::floor(progress * 100) == std::floor(*m_exportProgress * 100))
        return;
    m_exportProgress = progress;
    emit changed();
}

QString MessageListProvider::exportStatusText() const
{
    if (!m_isExporting)
        return {};
    const QString format = exportFormatText().toUpper();
    if (!m_exportProgress)
        return QStringLiteral("Preparing ") + format + QStringLiteral(" export\u2026");
    return QStringLiteral("Building ") + format + QStringLiteral(" export \u2014 ") +
           QString::number(std::lround(*m_exportProgress * 100)) + QLatin1Char('%');
}

QFuture<ExportOutcome> MessageListProvider::runExport(const QString &format, Build build)
{
    if (m_isExporting) {
        DiagnosticsLog::event(QStringLiteral("export.rejected_busy"), {{QStringLiteral("format"), format}});
        return QtFuture::makeReadyFuture(ExportOutcome{ExportOutcome::Status::busy});
    }
    m_isExporting = true;
    m_exportFormat = format;
    m_exportProgress.reset();
    emit changed();
    const auto run = std::make_shared<ExportRun>();
    run->format = format;
    run->clock.start();
    run->generation = m_generation;
    DiagnosticsLog::event(QStringLiteral("export.started"), {{QStringLiteral("format"), format}});
    return thenOn(loadAll(), this,
                  [this, run, build] {
                      run->messages = count();
                      run->load = duration(run->clock);
                      DiagnosticsLog::event(QStringLiteral("export.loaded"),
                                            {{QStringLiteral("format"), run->format},
                                             {QStringLiteral("messages"), run->messages},
                                             {QStringLiteral("took"), run->load}});
                      if (run->generation != m_generation) {
                          // Another conversation or range replaced the window: never export a mix.
                          DiagnosticsLog::failure(QStringLiteral("export.failed"),
                                                  {QStringLiteral("ExportInterrupted"), kConversationChanged},
                                                  {{QStringLiteral("format"), run->format},
                                                   {QStringLiteral("messages"), run->messages},
                                                   {QStringLiteral("elapsed"), duration(run->clock)}});
                          return QtFuture::makeReadyFuture(
                              endExport({ExportOutcome::Status::failed, {}, kConversationChanged}));
                      }
                      return builtExport(run, build);
                  })
        .unwrap();
}

QFuture<ExportOutcome> MessageListProvider::builtExport(const std::shared_ptr<ExportRun> &run, Build build)
{
    const QFuture<ExportResult> written =
        thenOn(attachmentTextsForExport(), this, [build](const ExportAttachmentTexts &texts) {
            return build(texts);
        }).unwrap();
    return continueOn(
               written, this,
               [this, run](QFuture<ExportResult> written) {
                   const Settled<ExportResult> settled = settle(written);
                   const ExportResult result =
                       settled.ok() ? *settled.value : ExportResult::failed(CaughtError::text(settled.error));
                   const LogFields timing{{QStringLiteral("format"), run->format},
                                          {QStringLiteral("messages"), run->messages},
                                          {QStringLiteral("load"), run->load},
                                          {QStringLiteral("elapsed"), duration(run->clock)}};
                   switch (result.status) {
                   case ExportResult::Status::saved:
                       ExportLocation::remember(result.path);
                       return thenOn(recordFileHash(result.path, run->format), this, [this, run, result] {
                           DiagnosticsLog::event(QStringLiteral("export.finished"),
                                                 {{QStringLiteral("format"), run->format},
                                                  {QStringLiteral("messages"), run->messages},
                                                  {QStringLiteral("load"), run->load},
                                                  {QStringLiteral("elapsed"), duration(run->clock)}});
                           return endExport({ExportOutcome::Status::saved, result.path, {}});
                       });
                   case ExportResult::Status::cancelled:
                       DiagnosticsLog::event(QStringLiteral("export.cancelled"), timing);
                       return QtFuture::makeReadyFuture(endExport({ExportOutcome::Status::cancelled}));
                   case ExportResult::Status::refused:
                       DiagnosticsLog::event(QStringLiteral("export.refused"),
                                             {{QStringLiteral("format"), run->format}});
                       return QtFuture::makeReadyFuture(
                           endExport({ExportOutcome::Status::refused, {}, result.error}));
                   case ExportResult::Status::failed:
                       break;
                   }
                   const LoggedError error = settled.ok()
                                                 ? LoggedError{QStringLiteral("ExportFailed"), result.error}
                                                 : CaughtError::logged(settled.error);
                   DiagnosticsLog::failure(QStringLiteral("export.failed"), error,
                                           {{QStringLiteral("format"), run->format},
                                            {QStringLiteral("messages"), run->messages},
                                            {QStringLiteral("elapsed"), duration(run->clock)}});
                   return QtFuture::makeReadyFuture(
                       endExport({ExportOutcome::Status::failed, {}, result.error}));
               })
        .unwrap();
}

QFuture<void> MessageListProvider::recordFileHash(const QString &path, const QString &format)
{
    return whenSettled(QtConcurrent::run([path] { return ExportIntegrity::hashFile(path); }), this,
                       [format](const Settled<QString> &digest) {
                           if (digest.ok())
                               DiagnosticsLog::event(QStringLiteral("export.hashed"),
                                                     {{QStringLiteral("format"), format},
                                                      {QStringLiteral("sha256"), *digest.value}});
                           else
                               DiagnosticsLog::failure(QStringLiteral("export.hash_unavailable"),
                                                       CaughtError::logged(digest.error),
                                                       {{QStringLiteral("format"), format}});
                       });
}

ExportOutcome MessageListProvider::endExport(const ExportOutcome &outcome)
{
    m_isExporting = false;
    m_exportFormat.reset();
    m_exportProgress.reset();
    emit changed();
    return outcome;
}
