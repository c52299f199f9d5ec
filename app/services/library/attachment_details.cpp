#include "services/library/attachment_details.h"

#include "services/library/sql_values.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString kLibraryPrefix = QStringLiteral("~/Library/Messages/");

QString entryFor(const std::optional<QString> &mimeType, const std::optional<QString> &name)
{
    const QString type = mimeType.value_or(QString());
    const auto labelled = [&name](const char *kind, const char *nameless) {
        return name ? QLatin1String(kind) + QStringLiteral(": ") + *name : QString::fromLatin1(nameless);
    };
    if (type.startsWith(QLatin1String("image/")))
        return labelled("Image", "Image");
    if (type.startsWith(QLatin1String("video/")))
        return labelled("Video", "Video");
    if (type.startsWith(QLatin1String("audio/")))
        return labelled("Audio", "Audio");
    return labelled("File", "Attachment");
}

} // namespace

QString AttachmentPaths::messagesFolderOf(const QString &dbPath)
{
    return QFileInfo(dbPath).absolutePath();
}

QString AttachmentPaths::resolve(const QString &filename, const std::optional<QString> &messagesFolder)
{
    if (messagesFolder && filename.startsWith(kLibraryPrefix))
        return *messagesFolder + QLatin1Char('/') + filename.mid(kLibraryPrefix.size());
    if (filename.startsWith(QLatin1String("~/")))
        return qEnvironmentVariable("HOME") + filename.mid(1);
    return filename;
}

AttachmentDetailsReader::AttachmentDetailsReader(SQLite::Database &db, std::optional<QString> messagesFolder)
    : db_(db), messagesFolder_(std::move(messagesFolder))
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
        statement_.emplace(db_, "SELECT a.filename, a.mime_type, a.transfer_name FROM attachment a "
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
        if (filename && !details.path)
            details.path = AttachmentPaths::resolve(*filename, messagesFolder_);
        entries.append(entryFor(mimeType, name));
    }
    if (!entries.isEmpty())
        details.description = entries.join(QStringLiteral(", "));
    return details;
}
