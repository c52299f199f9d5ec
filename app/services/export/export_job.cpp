/*
 * Runs one export as a chain of futures: load the messages, fetch the attachment texts, let the
 * format's writer produce the document, then remember and hash the saved file. A Run held by
 * shared pointer carries the inputs, the timer and the message count from step to step, and the
 * continuations capture it so that it lives as long as they need it. They run on qApp's thread, so
 * they change Run without a lock. A failed load or write becomes a failed result, while a failed
 * text lookup or hash is logged and the export goes on.
 */
#include "services/export/export_job.h"

#include "services/diagnostics/caught_error.h"
#include "services/export/csv_export_service.h"
#include "services/export/export_integrity.h"
#include "services/export/html_export_service.h"
#include "services/export/json_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QtConcurrent>

#include <chrono>

namespace {

// One job's fixed inputs and what it learnt so far, shared by its steps.
struct Run {
    ExportSnapshot snapshot{};
    ExportJobSources sources{};
    ExportProgress progress{};
    QDateTime exportedAt{};
    // Started once in run(), so elapsed() counts from the start of the export and includes the
    // loading.
    QElapsedTimer clock{};
    // Stays 0 until loading has succeeded, so a failure while loading is logged and returned with
    // 0 messages.
    int messages = 0;
    QVariant load{}; // how long loading took

    QString format() const { return ExportFormats::name(snapshot.format); }
    QVariant elapsed() const
    {
        // Whole microseconds, with the remainder dropped: 1,999 ns is logged as 1 microsecond.
        return QVariant::fromValue(std::chrono::microseconds(clock.nsecsElapsed() / 1000));
    }
    // How an export that ran to its end is logged.
    LogFields timing() const
    {
        return {{QStringLiteral("format"), format()},
                {QStringLiteral("messages"), messages},
                {QStringLiteral("load"), load},
                {QStringLiteral("elapsed"), elapsed()}};
    }
};
using RunPtr = std::shared_ptr<Run>;

// What the step being run threw, unwrapped from QtConcurrent's wrapper.
LoggedError caught()
{
    // std::current_exception() is null outside a handler, so call this only from within a catch
    // block.
    return CaughtError::logged(CaughtError::unwrapped(std::current_exception()));
}

// Logs the failure and builds its result together, for thrown errors and for those a writer
// returned. The message count is set by hand because ExportResult::failed() leaves it at 0.
ExportResult failed(const RunPtr &run, const LoggedError &error)
{
    DiagnosticsLog::failure(QStringLiteral("export.failed"), error,
                            {{QStringLiteral("format"), run->format()},
                             {QStringLiteral("messages"), run->messages},
                             {QStringLiteral("elapsed"), run->elapsed()}});
    ExportResult result = ExportResult::failed(error.text, error.typeName);
    result.messages = run->messages;
    return result;
}

QFuture<ExportAttachmentTexts> attachmentTexts(const RunPtr &run, const QList<Message> &messages)
{
    // An unset std::function throws when called, so an export without an attachment index takes
    // this way out and goes on with empty texts.
    if (!run->sources.attachmentTexts)
        return QtFuture::makeReadyFuture(ExportAttachmentTexts());
    QList<qint64> rowIds;
    rowIds.reserve(messages.size());
    for (const Message &message : messages)
        rowIds.append(message.rowid);
    // Taking the QFuture instead of its value makes the continuation run even when the lookup
    // failed, and result() then rethrows inside the try. A continuation taking the list itself
    // would be skipped, and the exception would end the whole export.
    return run->sources.attachmentTexts(rowIds).then(qApp, [](QFuture<QList<ExportedAttachment>> found) {
        try {
            return ExportAttachmentTexts::of(found.result());
        } catch (...) {
            // The export goes on without attachment texts.
            const LoggedError error = caught();
            qWarning().noquote() << "ExportJob: attachment texts left out: " + error.text;
            DiagnosticsLog::failure(QStringLiteral("export.attachmentText"), error);
            return ExportAttachmentTexts();
        }
    });
}

QFuture<ExportResult> write(const RunPtr &run, const ExportRequest &request)
{
    const SaveLocationChooser &choose = run->sources.chooseSaveLocation;
    // There is no default label, so a compiler that checks enum switches can point out a new
    // format without a writer. The format must be one of these enumerators, since reaching
    // Q_UNREACHABLE() is undefined behaviour. Only the HTML and PDF writers are given the progress
    // callback.
    switch (run->snapshot.format) {
    case ExportFormat::txt:
        return TxtExportService::exportConversation(request, choose);
    case ExportFormat::csv:
        return CsvExportService::exportConversation(request, choose);
    case ExportFormat::html:
        return HtmlExportService::exportConversation(request, run->progress, choose);
    case ExportFormat::pdf:
        return PdfExportService::exportConversation(request, run->progress, choose, run->sources.emoji);
    case ExportFormat::json:
        return JsonExportService::exportConversation(request, choose);
    }
    Q_UNREACHABLE();
    return {};
}

// The service most of the messages were sent by; empty when none says.
QString prevailingService(const QList<Message> &messages)
{
    QHash<QString, qsizetype> counts;
    QString prevailing;
    for (const Message &message : messages) {
        if (!message.service || message.service->isEmpty())
            continue;
        const qsizetype count = ++counts[*message.service];
        // An empty prevailing counts as 0 because empty services are skipped above, so the first
        // named service takes the lead. The strict comparison leaves a tie with the service that
        // reached the count first: for A, B, B, A the lead goes to A at 1, to B at 2, and stays
        // with B when A also reaches 2.
        if (count > counts.value(prevailing))
            prevailing = *message.service;
    }
    return prevailing;
}

// Fetches the texts, then starts the writer. The continuation returns a future itself, so unwrap()
// flattens the nested future into one. A writer's exception is not caught here; it travels in that
// future to writtenThenFinished().
QFuture<ExportResult> written(const RunPtr &run, const QList<Message> &messages)
{
    return attachmentTexts(run, messages)
        .then(qApp,
              [run, messages](const ExportAttachmentTexts &texts) {
                  const ConversationRange &conversation = run->snapshot.conversation;
                  // A group has no single address, so handleId stays absent, while conversationKey
                  // is filled for both kinds of conversation. The messages are searched for a
                  // prevailing service only when the snapshot names none.
                  return write(run,
                               {.texts = texts,
                                .handleId = conversation.isGroup ? std::nullopt
                                                                 : std::optional<QString>(conversation.key),
                                .displayName = run->snapshot.displayName,
                                .dateTo = conversation.end,
                                .dateFrom = conversation.start,
                                .messages = messages,
                                .participants = run->snapshot.participants,
                                .exportedAt = run->exportedAt,
                                .conversationKey = conversation.key,
                                .conversationService = run->snapshot.service.isEmpty()
                                                           ? prevailingService(messages)
                                                           : run->snapshot.service,
                                .newestFirst = run->snapshot.newestFirst});
              })
        .unwrap();
}

// The written file's digest, or empty when it could not be hashed.
QFuture<QString> recordFileHash(const RunPtr &run, const QString &path)
{
    // Hashing reads the whole file, so it runs on a pool thread; only the logging comes back to
    // the main thread.
    return QtConcurrent::run([path] { return ExportIntegrity::hashFile(path); })
        .then(qApp, [run](QFuture<QString> digest) {
            const LogFields format{{QStringLiteral("format"), run->format()}};
            try {
                const QString sha256 = digest.result();
                DiagnosticsLog::event(QStringLiteral("export.hashed"),
                                      format + LogFields{{QStringLiteral("sha256"), sha256}});
                return sha256;
            } catch (...) {
                // The export is written all the same.
                DiagnosticsLog::failure(QStringLiteral("export.hash_unavailable"), caught(), format);
                // The empty string leaves the result's status at saved, so a missing digest never
                // turns a written export into a failed one.
                return QString();
            }
        });
}

// Turns the writer's outcome into the job's: it adds the message count, logs the ending that fits
// the status and, for a saved file only, remembers and hashes it.
QFuture<ExportResult> finished(const RunPtr &run, ExportResult result)
{
    result.messages = run->messages;
    switch (result.status) {
    case ExportResult::Status::saved:
        // Remembering comes before hashing and does not depend on it, so a file that could not be
        // hashed is still among the recent exports.
        if (run->sources.remembered)
            ExportLocation::remember(result.path);
        // The lambda is mutable because it fills in the digest on its own copy of result. The
        // finished event waits for the hash, so its elapsed time includes the hashing.
        return recordFileHash(run, result.path).then(qApp, [run, result](const QString &sha256) mutable {
            result.sha256 = sha256;
            DiagnosticsLog::event(QStringLiteral("export.finished"), run->timing());
            return result;
        });
    case ExportResult::Status::cancelled:
        DiagnosticsLog::event(QStringLiteral("export.cancelled"), run->timing());
        break;
    case ExportResult::Status::refused:
        DiagnosticsLog::event(QStringLiteral("export.refused"), {{QStringLiteral("format"), run->format()}});
        break;
    case ExportResult::Status::failed:
        // Here the writer reported its failure as a value, not an exception, so it has not passed
        // through failed() and its log entry yet. The braces give the type before the text, the
        // reverse of the order in ExportResult::failed().
        return QtFuture::makeReadyFuture(failed(run, {result.errorType, result.error}));
    }
    return QtFuture::makeReadyFuture(result);
}

QFuture<ExportResult> writtenThenFinished(const RunPtr &run, const QList<Message> &messages)
{
    return written(run, messages)
        .then(qApp,
              [run](QFuture<ExportResult> writing) {
                  ExportResult result;
                  try {
                      // result() rethrows what the writer or an earlier step threw, which is why
                      // the continuation takes the future and not the value.
                      result = writing.result();
                  } catch (...) {
                      return QtFuture::makeReadyFuture(failed(run, caught()));
                  }
                  return finished(run, result);
              })
        .unwrap();
}

} // namespace

QFuture<ExportResult> ExportJob::run(const ExportSnapshot &snapshot, const ExportJobSources &sources,
                                     const ExportProgress &progress)
{
    // The job outlives this call, so Run keeps its own copies of the arguments. sources.clock() is
    // read here, which makes exportedAt the time the export started, however long loading takes.
    const auto run = std::make_shared<Run>(
        Run{.snapshot = snapshot, .sources = sources, .progress = progress, .exportedAt = sources.clock()});
    run->clock.start();
    DiagnosticsLog::event(QStringLiteral("export.started"), {{QStringLiteral("format"), run->format()}});
    return sources.loadAll(snapshot.conversation, snapshot.newestFirst)
        .then(qApp,
              [run](QFuture<QList<Message>> loading) {
                  QList<Message> messages;
                  try {
                      messages = loading.result();
                  } catch (...) {
                      return QtFuture::makeReadyFuture(failed(run, caught()));
                  }
                  // Set before the writing starts, because finished() and failed() both read the
                  // count from Run.
                  run->messages = int(messages.size());
                  // Loading time is frozen here; later calls of elapsed() keep growing.
                  run->load = run->elapsed();
                  DiagnosticsLog::event(QStringLiteral("export.loaded"),
                                        {{QStringLiteral("format"), run->format()},
                                         {QStringLiteral("messages"), run->messages},
                                         {QStringLiteral("took"), run->load}});
                  return writtenThenFinished(run, messages);
              })
        .unwrap();
}
