#include "services/library/attachment_details.h"

#include "models/message_wording.h"
#include "services/library/attachment_supply.h"
#include "services/library/sql_values.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A Mac keeps attachments below its Messages folder; a phone below its SMS folder, named
// either from the home folder or by the full path.
const QString kLibraryPrefixes[] = {QStringLiteral("~/Library/Messages/"), QStringLiteral("~/Library/SMS/"),
                                    QStringLiteral("/var/mobile/Library/SMS/")};

} // namespace

QString AttachmentPaths::messagesFolderOf(const QString &dbPath)
{
    return QFileInfo(dbPath).absolutePath();
}

QString AttachmentPaths::resolve(const QString &filename, const std::optional<QString> &messagesFolder)
{
    for (const QString &prefix : kLibraryPrefixes) {
        if (!messagesFolder || !filename.startsWith(prefix))
            continue;
        const QString relative = filename.mid(prefix.size());
        if (const auto supply = AttachmentSupply::forFolder(*messagesFolder))
            supply->provide(relative);
        return *messagesFolder + QLatin1Char('/') + relative;
    }
    if (filename.startsWith(QLatin1String("~/")))
        return qEnvironmentVariable("HOME") + filename.mid(1);
    return filename;
}

namespace {

std::optional<AttachmentFileFacts> regularFileFacts(const struct stat &status)
{
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    return AttachmentFileFacts{qint64(status.st_size),
                               qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000};
}

} // namespace

AttachmentFolder::AttachmentFolder(const std::optional<QString> &messagesFolder)
{
    if (messagesFolder)
        folder_ = QFileInfo(*messagesFolder + QStringLiteral("/Attachments")).canonicalFilePath();
}

std::optional<AttachmentFileFacts> AttachmentFolder::facts(const QString &path) const
{
    if (folder_.isEmpty())
        return std::nullopt;
    // The file's folder and the file itself are looked at without following links; a
    // link, or a name that steps up, is resolved in full.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return resolvedFacts(path);
    const QString folder = canonicalFolder(path.left(slash), false);
    if (folder.isEmpty())
        return resolvedFacts(path);
    struct stat status {};
    if (!statInFolder(folder + QLatin1Char('/') + name, status))
        return std::nullopt;
    if (S_ISLNK(status.st_mode))
        return resolvedFacts(path);
    return regularFileFacts(status);
}

QString AttachmentFolder::canonicalFolder(const QString &folder, bool keep) const
{
    if (folder == folder_)
        return folder_;
    if (const auto known = canonicalFolders_.constFind(folder); known != canonicalFolders_.cend())
        return *known;
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    const QString name = folder.mid(slash + 1);
    QString canonical;
    if (slash > 0 && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")) {
        const QString parent = canonicalFolder(folder.left(slash), true);
        struct stat status {};
        if (!parent.isEmpty() && statInFolder(parent + QLatin1Char('/') + name, status) && S_ISDIR(status.st_mode))
            canonical = parent + QLatin1Char('/') + name;
    }
    // Empty for anything else (a link, a step up, a folder outside): left to the full
    // resolution.
    if (keep)
        canonicalFolders_.insert(folder, canonical);
    return canonical;
}

bool AttachmentFolder::statInFolder(const QString &path, struct stat &status) const
{
    // From the folder itself, the kernel walks only the names below it.
    if (!folderHandle_) {
        const int handle = ::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        folderHandle_ = std::shared_ptr<const int>(new int(handle), [](const int *fd) {
            if (*fd >= 0)
                ::close(*fd);
            delete fd;
        });
    }
    if (*folderHandle_ < 0)
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    const QByteArray relative = QFile::encodeName(path.mid(folder_.size() + 1));
    return ::fstatat(*folderHandle_, relative.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<AttachmentFileFacts> AttachmentFolder::resolvedFacts(const QString &path) const
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr ||
        !QFile::decodeName(resolved).startsWith(folder_ + QLatin1Char('/')))
        return std::nullopt;
    struct stat status {};
    if (::stat(resolved, &status) != 0)
        return std::nullopt;
    return regularFileFacts(status);
}

bool AttachmentFolder::refuses(const QString &path) const
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !facts(path);
}

AttachmentDetailsReader::AttachmentDetailsReader(SQLite::Database &db, std::optional<QString> messagesFolder)
    : db_(db), messagesFolder_(messagesFolder), folder_(messagesFolder)
{
}

AttachmentDetails AttachmentDetailsReader::of(qint64 messageRowId)
{
    try {
        return read(messageRowId);
    } catch (const std::exception &error) {
        qWarning().noquote() << "DatabaseService: _getAttachmentDetails failed for message" << messageRowId
                             << ":" << error.what();
        return {};
    }
}

AttachmentDetails AttachmentDetailsReader::read(qint64 messageRowId)
{
    if (!statement_)
        statement_.emplace(db_, "SELECT a.filename, a.mime_type, a.transfer_name, a.is_sticker FROM attachment a "
                                "JOIN message_attachment_join maj ON maj.attachment_id = a.ROWID "
                                "WHERE maj.message_id = ?");
    SQLite::Statement &statement = *statement_;
    statement.tryReset(); // a failed earlier step must not fail this message
    statement.bind(1, static_cast<int64_t>(messageRowId));
    QStringList entries;
    AttachmentDetails details;
    while (statement.executeStep()) {
        const auto filename = LibrarySql::optionalText(statement.getColumn(0));
        const auto mimeType = LibrarySql::optionalText(statement.getColumn(1));
        auto name = LibrarySql::optionalText(statement.getColumn(2));
        if (!name && filename)
            name = filename->section(QLatin1Char('/'), -1);
        MessageAttachment attachment{.name = name.value_or(QString()),
                                     .mimeType = mimeType,
                                     .isSticker = LibrarySql::optionalInt(statement.getColumn(3)) == 1};
        if (filename) {
            // A file that may not be read gets no path: nothing shows, opens or embeds it.
            if (QString path = AttachmentPaths::resolve(*filename, messagesFolder_); !folder_.refuses(path))
                attachment.path = std::move(path);
        }
        if (!details.path)
            details.path = attachment.path;
        entries.append(MessageWording::attachmentEntry(mimeType, name));
        details.attachments.append(std::move(attachment));
    }
    if (!entries.isEmpty())
        details.description = entries.join(QStringLiteral(", "));
    return details;
}
