#pragma once

#include "export_outcome.h"
#include "services/export/export_job.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class MessageListProvider;

// The exports of the open conversation: the question asked before a large or
// range-limited one, and one export job at a time, which takes its snapshot of the
// conversation when it starts; the progress the view's banner shows. UI thread.
class ExportProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY changed)
    Q_PROPERTY(QString exportFormat READ exportFormatText NOTIFY changed)
    Q_PROPERTY(QVariant exportProgress READ exportProgressValue NOTIFY changed)
    Q_PROPERTY(QString exportStatusText READ exportStatusText NOTIFY changed)
    // The conversation has loaded messages and no export runs.
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    Q_PROPERTY(ExportOutcome *outcome READ outcome CONSTANT)
public:
    // Drops the search's date-range filter, for "Export the whole conversation".
    using DropSearchRange = std::function<QFuture<void>()>;

    // conversation outlives this holder; dropSearchRange may be empty.
    ExportProvider(MessageListProvider *conversation, ExportJobSources sources,
                   DropSearchRange dropSearchRange, QObject *parent = nullptr);

    // The prompt to show first ({title, body, offersWhole, proceedLabel, cancelLabel,
    // wholeLabel}), or null when none is needed.
    Q_INVOKABLE QVariant exportPrompt(const QString &formatLabel) const;
    // Exports as "txt", "csv", "html" or "pdf", in the order the conversation is shown;
    // with whole, the date ranges of the search and of the conversation are dropped
    // first. Ends with exportEnded, and the outcome shows how it ended.
    Q_INVOKABLE void startExport(const QString &format, const QString &displayName, bool whole = false);
    // One export of the open conversation as it is now; cancelled at once while
    // another runs.
    QFuture<ExportResult> exportConversation(ExportFormat format, const QString &displayName,
                                             bool newestFirst);
    // From the writers; notifies at most once per whole percent.
    void onExportProgress(int done, int total);

    bool isExporting() const { return m_format.has_value(); }
    QString exportFormatText() const { return m_format ? ExportFormats::name(*m_format) : QString(); }
    const std::optional<double> &exportProgress() const { return m_progress; }
    QVariant exportProgressValue() const { return m_progress ? QVariant(*m_progress) : QVariant(); }
    // "Preparing PDF export…" or "Building PDF export — 42%"; empty when idle.
    QString exportStatusText() const;
    bool canExport() const;
    ExportOutcome *outcome() { return &m_outcome; }

    // status ("saved", "cancelled", "refused" or "failed"), path, error.
    static QVariantMap outcomeMap(const ExportResult &result);

signals:
    void changed();
    // A run started with startExport ended; see outcomeMap.
    void exportEnded(const QVariantMap &outcome);

private:
    ExportProgress progressRelay();
    void announce(const ExportResult &result);
    void ended();

    MessageListProvider *m_conversation;
    ExportJobSources m_sources;
    DropSearchRange m_dropSearchRange;
    std::optional<ExportFormat> m_format; // while an export runs
    std::optional<double> m_progress;
    ExportOutcome m_outcome{this};
};
