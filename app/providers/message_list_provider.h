#pragma once

#include "message_library.h"
#include "message_list_model.h"
#include "models/exported_attachment.h"
#include "models/message.h"
#include "services/export/export_attachment_texts.h"
#include "services/export/export_location.h"
#include "services/export/export_request.h"
#include "settled.h"
#include "waiters.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ContactLookupService;

// How one export run ended.
struct ExportOutcome {
    enum class Status { saved, cancelled, refused, failed, busy };
    Status status = Status::cancelled;
    QString path{};  // saved
    QString error{}; // refused or failed: the text to show

    // status ("saved", "cancelled", "refused", "failed" or "busy"), path, error.
    QVariantMap toMap() const;
};

// The conversation open in the right-hand pane: a window of its messages, paged in
// both directions, opened at a message or at the anchor end, reread when the order or
// the date range changes; and the export of the whole conversation or range. Answers
// that arrive after a newer request replaced the window are dropped. UI thread.
class MessageListProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(MessageListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
    Q_PROPERTY(QString handleId READ handleIdText NOTIFY changed)
    Q_PROPERTY(QVariant chatId READ chatIdValue NOTIFY changed)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY changed)
    Q_PROPERTY(QStringList participantHandles READ participantHandles NOTIFY changed)
    Q_PROPERTY(QVariant dateFrom READ dateFromValue NOTIFY changed)
    Q_PROPERTY(QVariant dateTo READ dateToValue NOTIFY changed)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool isLoadingNewer READ isLoadingNewer NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(int windowStart READ windowStart NOTIFY changed)
    Q_PROPERTY(int loadedUntil READ loadedUntil NOTIFY changed)
    Q_PROPERTY(QVariant focusRowId READ focusRowIdValue NOTIFY changed)
    Q_PROPERTY(QVariant scrollTargetRowId READ scrollTargetRowIdValue NOTIFY changed)
    Q_PROPERTY(QVariant highlightQuery READ highlightQueryValue NOTIFY changed)
    Q_PROPERTY(bool targetMissing READ targetMissing NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY changed)
    Q_PROPERTY(QString exportFormat READ exportFormatText NOTIFY changed)
    Q_PROPERTY(QVariant exportProgress READ exportProgressValue NOTIFY changed)
    Q_PROPERTY(QString exportStatusText READ exportStatusText NOTIFY changed)
public:
    static constexpr int kPageSize = 200;
    static constexpr int kAheadOfTarget = 100;

    // Attachment texts for message row ids: the attachment index's attachmentsForMessages.
    using AttachmentLookup = std::function<QFuture<QList<ExportedAttachment>>(const QList<qint64> &)>;
    // Drops the search's date-range filter, for "Export the whole conversation".
    using DropSearchRange = std::function<QFuture<void>()>;

    MessageListProvider(std::shared_ptr<const MessageLibrary> library, const ContactLookupService *contacts,
                        QObject *parent = nullptr);

    // chatId: the chat row id of a group, or null.
    Q_INVOKABLE QFuture<void> loadMessages(const QString &handleId, const QVariant &chatId, bool isGroup,
                                           const QStringList &participantHandles);
    Q_INVOKABLE QFuture<void> openAt(const QString &handleId, qint64 messageRowId, const QVariant &chatId,
                                     bool isGroup, const QStringList &participantHandles,
                                     const QVariant &highlightQuery = {});
    // While a page of the same kind loads, these wait for it instead of loading another;
    // while the window is being replaced they do nothing.
    Q_INVOKABLE QFuture<void> loadMore();
    Q_INVOKABLE QFuture<void> loadNewer();
    // Extends the window to the whole conversation and range; stops when a pass adds nothing.
    QFuture<void> loadAll();
    Q_INVOKABLE void setNewestFirst(bool newestFirst);
    // Dates (QDate) or null; whole days.
    Q_INVOKABLE QFuture<void> setDateRange(const QVariant &from, const QVariant &to);
    Q_INVOKABLE QFuture<void> clearDateRange();

    // (messages, image messages) of the open conversation and range; synchronous.
    std::optional<MessageTally> totalMessageCount() const;
    int imageCount() const;
    // (handle, contact name or the handle) per participant.
    QList<QPair<QString, QString>> participantIdentities() const;
    Q_INVOKABLE QStringList participants() const;
    QList<Message> sortedMessages(bool newestFirst) const;

    // Exports: the prompt to show first ({title, body, offersWhole, proceedLabel,
    // cancelLabel, wholeLabel}), or null when none is needed.
    Q_INVOKABLE QVariant exportPrompt(const QString &formatLabel) const;
    // Runs the export of format "txt", "csv", "html" or "pdf"; with whole, the date
    // ranges of the search and of this conversation are dropped first. Ends with exportEnded.
    Q_INVOKABLE void startExport(const QString &format, const QString &displayName, bool newestFirst,
                                 bool whole = false);
    QFuture<ExportOutcome> exportToTxt(const QString &displayName, bool newestFirst);
    QFuture<ExportOutcome> exportToCsv(const QString &displayName, bool newestFirst);
    QFuture<ExportOutcome> exportToHtml(const QString &displayName, bool newestFirst);
    QFuture<ExportOutcome> exportToPdf(const QString &displayName, bool newestFirst);
    QFuture<ExportAttachmentTexts> attachmentTextsForExport();
    // From the writers; notifies at most once per whole percent. UI thread.
    void onExportProgress(int done, int total);

    void setAttachmentLookup(AttachmentLookup lookup) { m_attachmentLookup = std::move(lookup); }
    void setSaveLocationChooser(SaveLocationChooser choose) { m_chooseSaveLocation = std::move(choose); }
    void setDropSearchRange(DropSearchRange drop) { m_dropSearchRange = std::move(drop); }

    MessageListModel *model() { return &m_model; }
    const QList<Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    bool hasConversation() const { return m_conversation.has_value(); }
    QString handleIdText() const { return m_conversation ? m_conversation->handleId : QString(); }
    QVariant chatIdValue() const;
    bool isGroup() const { return m_conversation && m_conversation->isGroup; }
    QStringList participantHandles() const
    {
        return m_conversation ? m_conversation->participants : QStringList();
    }
    const std::optional<QDate> &dateFrom() const { return m_dateFrom; }
    const std::optional<QDate> &dateTo() const { return m_dateTo; }
    QVariant dateFromValue() const { return m_dateFrom ? QVariant(*m_dateFrom) : QVariant(); }
    QVariant dateToValue() const { return m_dateTo ? QVariant(*m_dateTo) : QVariant(); }
    bool newestFirst() const { return m_newestFirst; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool isLoadingNewer() const { return m_isLoadingNewer; }
    bool hasMore() const { return m_hasMore; }
    int windowStart() const { return m_windowStart; }
    int loadedUntil() const { return m_loadedUntil; }
    const std::optional<qint64> &focusRowId() const { return m_focusRowId; }
    const std::optional<qint64> &scrollTargetRowId() const { return m_scrollTargetRowId; }
    const std::optional<QString> &highlightQuery() const { return m_highlightQuery; }
    QVariant focusRowIdValue() const { return m_focusRowId ? QVariant(*m_focusRowId) : QVariant(); }
    QVariant scrollTargetRowIdValue() const;
    QVariant highlightQueryValue() const
    {
        return m_highlightQuery ? QVariant(*m_highlightQuery) : QVariant();
    }
    bool targetMissing() const { return m_targetMissing; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    QString loadErrorText() const { return m_loadError.value_or(QString()); }
    bool isExporting() const { return m_isExporting; }
    QString exportFormatText() const { return m_exportFormat.value_or(QString()); }
    const std::optional<double> &exportProgress() const { return m_exportProgress; }
    QVariant exportProgressValue() const
    {
        return m_exportProgress ? QVariant(*m_exportProgress) : QVariant();
    }
    // "Preparing PDF export…" or "Building PDF export — 42%"; empty when idle.
    QString exportStatusText() const;

signals:
    void changed();
    // A run started with startExport ended: status, path and error, see ExportOutcome.
    void exportEnded(const QVariantMap &outcome);

private:
    struct OpenConversation {
        QString handleId;
        std::optional<qint64> chatId;
        bool isGroup = false;
        QStringList participants;
    };
    using Build = std::function<QFuture<ExportResult>(const ExportAttachmentTexts &)>;
    struct ExportRun;

    ConversationRange rangeFor(const OpenConversation &conversation) const;
    QFuture<QList<Message>> fetch(int offset, int limit) const;
    QFuture<void> load(const OpenConversation &conversation);
    QFuture<void> open(const OpenConversation &conversation, qint64 messageRowId,
                       const std::optional<QString> &highlightQuery);
    quint64 beginReplacing();
    void replaceWindow(const OpenConversation &conversation);
    void replaceAtAnchor(const OpenConversation &conversation);
    void showFirstPage(const Settled<QList<Message>> &page, int start, const char *what,
                       const QString &event);
    void loadAllNewer(const std::shared_ptr<QPromise<void>> &done, quint64 generation);
    void loadAllMore(const std::shared_ptr<QPromise<void>> &done, quint64 generation);
    void publish();

    ExportRequest requestFor(const ExportAttachmentTexts &texts, const QString &displayName,
                             bool newestFirst) const;
    ExportProgress progressRelay();
    QFuture<ExportOutcome> runExport(const QString &format, Build build);
    QFuture<ExportOutcome> builtExport(const std::shared_ptr<ExportRun> &run, Build build);
    QFuture<void> recordFileHash(const QString &path, const QString &format);
    ExportOutcome endExport(const ExportOutcome &outcome);

    std::shared_ptr<const MessageLibrary> m_library;
    const ContactLookupService *m_contacts;
    MessageListModel m_model;
    QList<Message> m_messages; // oldest first
    std::optional<OpenConversation> m_conversation;
    std::optional<QDate> m_dateFrom;
    std::optional<QDate> m_dateTo;
    bool m_newestFirst = true;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    bool m_isLoadingNewer = false;
    bool m_hasMore = true;
    int m_windowStart = 0;
    int m_loadedUntil = 0;
    std::optional<qint64> m_focusRowId;
    std::optional<qint64> m_scrollTargetRowId;
    std::optional<QString> m_highlightQuery;
    bool m_targetMissing = false;
    std::optional<QString> m_loadError;
    quint64 m_generation = 0; // each request replacing the window makes older answers stale
    Waiters m_moreWaiters;
    Waiters m_newerWaiters;

    bool m_isExporting = false;
    std::optional<QString> m_exportFormat;
    std::optional<double> m_exportProgress;
    AttachmentLookup m_attachmentLookup;
    SaveLocationChooser m_chooseSaveLocation;
    DropSearchRange m_dropSearchRange;
};
