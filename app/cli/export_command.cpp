#include "cli/export_command.h"

#include "shell/future_wait.h"
#include "models/exhibit_identity.h"
#include "services/index/attachment_index_service.h"
#include "services/library/contact_lookup_service.h"
#include "services/export/csv_export_service.h"
#include "services/library/database_service.h"
#include "services/platform/emoji_images.h"
#include "services/export/export_formatting.h"
#include "services/export/html_export_service.h"
#include "services/export/pdf_export_service.h"
#include "services/export/txt_export_service.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <exception>
#include <unistd.h>

namespace {

constexpr int kPageSize = 500;

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

// One line rewritten in place on a terminal; nothing elsewhere.
class ProgressLine {
public:
    explicit ProgressLine(QString name) : name_(std::move(name)), terminal_(isatty(STDERR_FILENO) == 1) {}

    void show(const QString &state) const
    {
        if (terminal_)
            std::fprintf(stderr, "\r\033[K%s: %s", qPrintable(name_), qPrintable(state));
    }
    void finish(const QString &outcome) const
    {
        if (terminal_)
            std::fprintf(stderr, "\r\033[K");
        say(name_ + QStringLiteral(": ") + outcome);
    }

private:
    QString name_;
    bool terminal_;
};

class Exporter {
public:
    Exporter(const ExportCommandOptions &options, const DatabaseService &database,
             const ContactLookupService &contacts)
        : options_(options), database_(database), contacts_(contacts),
          messagesFolder_(QFileInfo(options.dbPath).absolutePath())
    {
        index_.forDatabase(options.dbPath);
        if (options.from)
            start_ = QDateTime(*options.from, QTime(0, 0));
        if (options.to)
            end_ = QDateTime(*options.to, QTime(0, 0));
    }

    // False when the document could not be written; an empty range is skipped.
    bool exportConversation(const Conversation &conversation, const QString &file) const
    {
        const QString name = displayName(conversation);
        const ProgressLine progress(name);
        const ConversationRange range{conversation.handle.id, conversation.chatRowId,
                                      conversation.handle.isGroup, start_, end_};
        ExportRequest request{
            .handleId =
                conversation.handle.isGroup ? std::nullopt : std::optional<QString>(conversation.handle.id),
            .displayName = name,
            .dateTo = end_,
            .dateFrom = start_,
            .participants = participants(conversation),
        };
        request.messages = allMessages(range, progress);
        if (request.messages.isEmpty()) {
            progress.finish(QStringLiteral("skipped, no messages in the range"));
            return true;
        }
        request.texts = attachmentTexts(request.messages);
        progress.show(QStringLiteral("building the ") + options_.format.toUpper());
        const ExportResult result = awaited(write(request, file, progress));
        switch (result.status) {
        case ExportResult::Status::saved:
            progress.finish(
                QStringLiteral("%1 messages written to %2").arg(request.messages.size()).arg(result.path));
            return true;
        case ExportResult::Status::refused:
        case ExportResult::Status::failed:
            progress.finish(QStringLiteral("failed: ") + result.error);
            return false;
        case ExportResult::Status::cancelled:
            break;
        }
        progress.finish(QStringLiteral("not written"));
        return false;
    }

    QString displayName(const Conversation &conversation) const
    {
        if (conversation.handle.isGroup)
            return conversation.handle.displayName.value_or(conversation.handle.id);
        return contacts_.nameForHandle(conversation.handle.id).value_or(conversation.handle.id);
    }

    QString fileFor(const Conversation &conversation, QSet<QString> &taken) const
    {
        const QString suggested =
            ExportFormatting::suggestedFileName(displayName(conversation), end_, options_.format, start_);
        QString file = suggested;
        // Two conversations may share a name; neither document replaces the other.
        for (int n = 2; taken.contains(file); ++n)
            file = QFileInfo(suggested).completeBaseName() + QStringLiteral("_%1.").arg(n) + options_.format;
        taken.insert(file);
        return QDir(options_.outDir).filePath(file);
    }

private:
    QStringList participants(const Conversation &conversation) const
    {
        QStringList identities;
        for (const QString &handle : conversation.participants)
            identities.append(
                ExhibitIdentity::format(contacts_.nameForHandle(handle).value_or(handle), handle));
        return identities;
    }

    QList<Message> allMessages(const ConversationRange &range, const ProgressLine &progress) const
    {
        const qint64 expected = database_.countMessages(range).value_or(MessageTally()).allMessages;
        QList<Message> messages;
        for (int offset = 0;; offset += kPageSize) {
            progress.show(QStringLiteral("loading %1 of about %2 messages").arg(offset).arg(expected));
            const QList<Message> page = awaited(database_.getMessages(
                range, {.limit = kPageSize, .offset = offset, .newestFirst = false}, &contacts_));
            messages.append(page);
            if (page.size() < kPageSize)
                break;
        }
        if (!options_.oldestFirst)
            std::reverse(messages.begin(), messages.end());
        return messages;
    }

    ExportAttachmentTexts attachmentTexts(const QList<Message> &messages) const
    {
        if (!QFileInfo::exists(index_.path()))
            return {};
        QList<qint64> rowIds;
        for (const Message &message : messages)
            rowIds.append(message.rowid);
        try {
            return ExportAttachmentTexts::of(awaited(index_.attachmentsForMessages(rowIds)));
        } catch (const std::exception &error) {
            say(QStringLiteral("larkvault export: attachment texts left out, the index could not be read: ") +
                QString::fromLocal8Bit(error.what()));
            return {};
        }
    }

    QFuture<ExportResult> write(const ExportRequest &request, const QString &file,
                                const ProgressLine &progress) const
    {
        const SaveLocationChooser choose = ExportLocation::fixedChooser(file, messagesFolder_);
        const ExportProgress reportProgress = [progress, format = options_.format.toUpper()](int done,
                                                                                             int total) {
            progress.show(
                QStringLiteral("building the %1, %2%").arg(format).arg(100 * done / std::max(1, total)));
        };
        if (options_.format == QLatin1String("txt"))
            return TxtExportService::exportConversation(request, choose);
        if (options_.format == QLatin1String("csv"))
            return CsvExportService::exportConversation(request, choose);
        if (options_.format == QLatin1String("html"))
            return HtmlExportService::exportConversation(request, reportProgress, choose);
        return PdfExportService::exportConversation(request, reportProgress, choose);
    }

    const ExportCommandOptions &options_;
    const DatabaseService &database_;
    const ContactLookupService &contacts_;
    AttachmentIndexService index_;
    QString messagesFolder_;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
};

// The address books that sit beside the library (…/Library/Application Support/
// AddressBook), else the user's own.
QFuture<void> loadContacts(ContactLookupService &contacts, const QString &dbPath)
{
    const QString besideLibrary =
        QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("../Application Support/AddressBook"));
    if (QFileInfo(besideLibrary).isDir())
        return contacts.loadFrom(QDir::cleanPath(besideLibrary));
    return contacts.load();
}

} // namespace

int ExportCommand::run(const ExportCommandOptions &options, embedding::BinaryMessenger *messenger)
{
    const DatabaseService database(QFileInfo(options.dbPath).absoluteFilePath());
    if (!database.testOpen()) {
        say(QStringLiteral("larkvault export: cannot open a Messages library at ") + options.dbPath);
        return 1;
    }
    if (!options.outDir.isEmpty() && !QDir().mkpath(options.outDir)) {
        say(QStringLiteral("larkvault export: cannot create the folder ") + options.outDir);
        return 1;
    }
    EmojiImages::setMessenger(messenger);
    try {
        ContactLookupService contacts;
        awaited(loadContacts(contacts, database.dbPath()));
        const QList<Conversation> conversations = awaited(database.getConversations());
        const Exporter exporter(options, database, contacts);
        if (options.conversation) {
            const auto found =
                std::find_if(conversations.begin(), conversations.end(),
                             [&](const Conversation &c) { return c.handle.id == *options.conversation; });
            if (found == conversations.end()) {
                say(QStringLiteral("larkvault export: no conversation \"%1\" in the library")
                        .arg(*options.conversation));
                return 1;
            }
            return exporter.exportConversation(*found, options.out) ? 0 : 1;
        }
        QSet<QString> taken;
        int failures = 0;
        for (const Conversation &conversation : conversations) {
            if (!exporter.exportConversation(conversation, exporter.fileFor(conversation, taken)))
                ++failures;
        }
        if (failures > 0)
            say(QStringLiteral("larkvault export: %1 of %2 documents were not written")
                    .arg(failures)
                    .arg(conversations.size()));
        return failures == 0 ? 0 : 1;
    } catch (const std::exception &error) {
        say(QStringLiteral("larkvault export: the library could not be read: ") +
            QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
