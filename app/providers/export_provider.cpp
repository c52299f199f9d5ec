#include "export_provider.h"

#include "export_prompt.h"
#include "message_list_provider.h"
#include "services/diagnostics/diagnostics_log.h"
#include "services/platform/heap_return.h"
#include "settled.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

ExportProvider::ExportProvider(MessageListProvider *conversation, ExportJobSources sources,
                               DropSearchRange dropSearchRange, QObject *parent)
    : QObject(parent), m_conversation(conversation), m_sources(std::move(sources)),
      m_dropSearchRange(std::move(dropSearchRange))
{
    // Whether there is anything to export follows the conversation.
    connect(conversation, &MessageListProvider::changed, this, &ExportProvider::changed);
}

bool ExportProvider::canExport() const
{
    return !isExporting() && m_conversation->count() > 0;
}

QVariant ExportProvider::exportPrompt(const QString &formatLabel) const
{
    const std::optional<MessageTally> tally = m_conversation->totalMessageCount();
    const qint64 messages = tally ? tally->allMessages : m_conversation->count();
    const qint64 images = tally ? tally->imageMessages : m_conversation->imageCount();
    const auto prompt = ExportPrompt::forExport(formatLabel, messages, images, m_conversation->dateFrom(),
                                                m_conversation->dateTo());
    return prompt ? QVariant(prompt->toMap()) : QVariant();
}

void ExportProvider::startExport(const QString &format, const QString &displayName, bool whole)
{
    const std::optional<ExportFormat> parsed = ExportFormats::parseOffered(format);
    if (!parsed) {
        announce(ExportResult::failed(QStringLiteral("There is no export format \"%1\".").arg(format),
                                      QStringLiteral("UnknownFormat")));
        return;
    }
    const auto run = [this, format = *parsed, displayName] {
        thenOn(exportConversation(format, displayName, m_conversation->newestFirst()), this,
               [this](const ExportResult &result) { announce(result); });
    };
    // A request made while another export runs is refused; it drops no ranges.
    if (!whole || isExporting()) {
        run();
        return;
    }
    QFuture<void> dropped = m_dropSearchRange ? m_dropSearchRange() : QtFuture::makeReadyFuture();
    thenOn(thenOn(dropped, this, [this] { return m_conversation->clearDateRange(); }).unwrap(), this, run);
}

QFuture<ExportResult> ExportProvider::exportConversation(ExportFormat format, const QString &displayName,
                                                         bool newestFirst)
{
    if (isExporting()) {
        DiagnosticsLog::event(QStringLiteral("export.rejected_busy"),
                              {{QStringLiteral("format"), ExportFormats::name(format)}});
        return QtFuture::makeReadyFuture(ExportResult::cancelled());
    }
    const std::optional<ConversationRange> conversation = m_conversation->openRange();
    if (!conversation)
        return QtFuture::makeReadyFuture(ExportResult::cancelled());
    m_format = format;
    m_progress.reset();
    emit changed();
    const ExportSnapshot snapshot{.conversation = *conversation,
                                  .displayName = displayName,
                                  .participants = m_conversation->participants(),
                                  .newestFirst = newestFirst,
                                  .format = format};
    return thenOn(ExportJob::run(snapshot, m_sources, progressRelay()), this,
                  [this](const ExportResult &result) {
                      ended();
                      return result;
                  });
}

ExportProgress ExportProvider::progressRelay()
{
    // Writers report from their worker; the report is applied here, if this holder is still alive.
    return [self = QPointer<ExportProvider>(this)](int done, int total) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, total] {
                if (self)
                    self->onExportProgress(done, total);
            },
            Qt::QueuedConnection);
    };
}

void ExportProvider::onExportProgress(int done, int total)
{
    if (total <= 0 || !isExporting())
        return;
    const double progress = double(done) / total;
    if (m_progress && std::floor(progress * 100) == std::floor(*m_progress * 100))
        return;
    m_progress = progress;
    emit changed();
}

void ExportProvider::announce(const ExportResult &result)
{
    m_outcome.show(result);
    emit exportEnded(outcomeMap(result));
}

void ExportProvider::ended()
{
    m_format.reset();
    m_progress.reset();
    emit changed();
    // The run held the whole conversation and its pictures.
    HeapReturn::soon();
}

QString ExportProvider::exportStatusText() const
{
    if (!isExporting())
        return {};
    const QString format = exportFormatText().toUpper();
    if (!m_progress)
        return QStringLiteral("Preparing ") + format + QStringLiteral(" export\u2026");
    return QStringLiteral("Building ") + format + QStringLiteral(" export \u2014 ") +
           QString::number(std::lround(*m_progress * 100)) + QLatin1Char('%');
}

QVariantMap ExportProvider::outcomeMap(const ExportResult &result)
{
    return {{QStringLiteral("status"), ExportOutcome::statusName(result.status)},
            {QStringLiteral("path"), result.path},
            {QStringLiteral("error"), result.error}};
}
