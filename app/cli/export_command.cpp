#include "cli/export_command.h"

#include "cli/export_backup.h"
#include "cli/terminal_text.h"

#include "models/exhibit_identity.h"
#include "services/backup/backup_library.h"
#include "services/export/export_formatting.h"
#include "services/export/export_job.h"
#include "services/export/export_location.h"
#include "services/export/export_saving.h"
#include "services/index/attachment_index_service.h"
#include "services/library/contact_lookup_service.h"
#include "services/library/database_service.h"
#include "services/platform/emoji_images.h"
#include "shell/future_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <functional>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

// One line rewritten in place on a terminal; nothing elsewhere.
class ProgressLine {
public:
    explicit ProgressLine(const QString &name)
        : name_(TerminalText::printable(name)), terminal_(isatty(STDERR_FILENO) == 1)
    {
    }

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
             const ContactLookupService &contacts, std::shared_ptr<EmojiImages> emoji)
        : options_(options), database_(database), contacts_(contacts), emoji_(std::move(emoji)),
          messagesFolder_(QFileInfo(database.dbPath()).absolutePath())
    {
        index_.forDatabase(database.dbPath());
        if (options.from)
            start_ = QDateTime(*options.from, QTime(0, 0));
        if (options.to)
            end_ = QDateTime(*options.to, QTime(0, 0));
    }

    // Sends a written file on; the failure text when it could not be.
    using Delivery = std::function<std::optional<QString>(const QString &path)>;

    // False when the document could not be written or delivered; an empty range is
    // skipped.
    bool exportConversation(const Conversation &conversation, const QString &file,
                            const Delivery &deliver = {}) const
    {
        const QString name = displayName(conversation);
        const ProgressLine progress(name);
        const ConversationRange range{conversation.handle.id, conversation.chatRowId,
                                      conversation.handle.isGroup, start_, end_};
        if (database_.countMessages(range).value_or(MessageTally{.allMessages = 1}).allMessages == 0) {
            progress.finish(QStringLiteral("skipped, no messages in the range"));
            return true;
        }
        const QString format = ExportFormats::name(options_.format).toUpper();
        progress.show(QStringLiteral("exporting as ") + format);
        const ExportResult result = awaited(ExportJob::run(
            {.conversation = range,
             .displayName = name,
             .participants = participants(conversation),
             .newestFirst = !options_.oldestFirst,
             .format = options_.format,
             .service = conversation.handle.service},
            sourcesFor(file), [progress, format](int done, int total) {
                progress.show(
                    QStringLiteral("building the %1, %2%").arg(format).arg(100 * done / std::max(1, total)));
            }));
        switch (result.status) {
        case ExportResult::Status::saved:
            if (const std::optional<QString> failure = deliver ? deliver(result.path) : std::nullopt) {
                progress.finish(QStringLiteral("failed: ") + *failure);
                return false;
            }
            progress.finish(QStringLiteral("%1 messages written to %2")
                                .arg(result.messages)
                                .arg(options_.toStandardOutput() ? QStringLiteral("standard output") : result.path));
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
        const QString extension = ExportFormats::extension(options_.format);
        const QString suggested =
            ExportFormatting::suggestedFileName(displayName(conversation), end_, extension, start_);
        QString file = suggested;
        // Two conversations may share a name; neither document replaces the other.
        for (int n = 2; taken.contains(file); ++n)
            file = QFileInfo(suggested).completeBaseName() + QStringLiteral("_%1.").arg(n) + extension;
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

    ExportJobSources sourcesFor(const QString &file) const
    {
        ExportJobSources sources{
            .loadAll =
                [database = database_, contacts = &contacts_](const ConversationRange &range,
                                                              bool newestFirst) {
                    return database.getAllMessages(range, newestFirst, contacts);
                },
            .attachmentTexts = {},
            .chooseSaveLocation = ExportLocation::fixedChooser(file, messagesFolder_),
            .emoji = emoji_,
            .remembered = !options_.toStandardOutput(),
        };
        if (QFileInfo::exists(index_.path()))
            sources.attachmentTexts =
                std::bind_front(&AttachmentIndexService::attachmentsForMessages, index_);
        return sources;
    }

    const ExportCommandOptions &options_;
    const DatabaseService &database_;
    const ContactLookupService &contacts_;
    std::shared_ptr<EmojiImages> emoji_;
    AttachmentIndexService index_;
    QString messagesFolder_;
    std::optional<QDateTime> start_;
    std::optional<QDateTime> end_;
};

// The written file copied to standard output; the failure text, with the system's
// reason, when it could not all be written.
std::optional<QString> copiedToStandardOutput(const QString &path)
{
    const char *step = "could not write to standard output";
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        return ExportSaving::describe("could not read the written file", written.errorString());
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return ExportSaving::describe(step, out.errorString());
    QByteArray piece(1 << 16, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = written.read(piece.data(), piece.size())) > 0) {
        if (!ExportSaving::writeAll(out, QByteArrayView(piece.constData(), got)))
            return ExportSaving::describe(step, out.errorString());
    }
    if (got < 0)
        return ExportSaving::describe("could not read the written file", written.errorString());
    return std::nullopt;
}

// The writers and the digest work on a file: the document is written into a
// temporary folder and copied out.
bool exportToStandardOutput(const Exporter &exporter, const Conversation &conversation)
{
    const QTemporaryDir folder;
    return folder.isValid() &&
           exporter.exportConversation(conversation, folder.filePath(QStringLiteral("export")),
                                       copiedToStandardOutput);
}

} // namespace

int ExportCommand::run(const ExportCommandOptions &options, embedding::BinaryMessenger *messenger)
{
    const ExportLibrary library = ExportLibrary::open(options);
    if (!library.problem.isEmpty()) {
        say(QStringLiteral("larkvault export: ") + TerminalText::printable(options.dbPath) + QStringLiteral(": ") +
            library.problem);
        return library.exitStatus;
    }
    const DatabaseService database(library.dbPath);
    if (const QString problem = database.openProblem(); !problem.isEmpty()) {
        say(QStringLiteral("larkvault export: ") + TerminalText::printable(options.dbPath) + QStringLiteral(": ") +
            problem);
        return kLibraryUnreadable;
    }
    // Refused before the folder is made: nothing may appear in the Messages folder.
    if (!options.outDir.isEmpty() &&
        (ExportLocation::isRefused(options.outDir, QFileInfo(database.dbPath()).absolutePath()) ||
         (library.backup && ExportLocation::isRefused(options.outDir, library.backup->backupFolder())))) {
        say(QStringLiteral("larkvault export: ") + ExportLocation::refusedText());
        return 1;
    }
    if (!options.outDir.isEmpty() && !QDir().mkpath(options.outDir)) {
        say(QStringLiteral("larkvault export: cannot create the folder ") + options.outDir);
        return 1;
    }
    try {
        ContactLookupService contacts;
        contacts.setLibraryPath(database.dbPath());
        awaited(contacts.load());
        const QList<Conversation> conversations = awaited(database.getConversations());
        const Exporter exporter(options, database, contacts, std::make_shared<EmojiImages>(messenger));
        if (options.conversation) {
            const auto found =
                std::find_if(conversations.begin(), conversations.end(),
                             [&](const Conversation &c) { return c.handle.id == *options.conversation; });
            if (found == conversations.end()) {
                say(QStringLiteral("larkvault export: no conversation \"%1\" in the library")
                        .arg(TerminalText::printable(*options.conversation)));
                return 1;
            }
            if (options.toStandardOutput())
                return exportToStandardOutput(exporter, *found) ? 0 : 1;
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
        return kLibraryUnreadable;
    }
}
