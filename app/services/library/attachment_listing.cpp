#include "services/library/attachment_listing.h"

#include "services/library/attachment_details.h"
#include "services/library/sql_values.h"

#include <QFile>

#include <sys/stat.h>

namespace AttachmentListing {

namespace {

// Size and modification time (ms since 1970) of a regular file, following links.
void addFileFacts(AttachmentRecord &record)
{
    struct stat facts {};
    if (::stat(QFile::encodeName(record.path).constData(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return;
    record.size = qint64(facts.st_size);
    record.mtime = qint64(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000;
}

} // namespace

QList<AttachmentRecord> list(SQLite::Database &db, const std::optional<QString> &messagesFolder)
{
    SQLite::Statement statement(
        db, "SELECT a.ROWID AS attachment_rowid, MIN(m.ROWID) AS message_rowid, a.filename, "
            "a.mime_type FROM attachment a "
            "JOIN message_attachment_join maj ON maj.attachment_id = a.ROWID "
            "JOIN message m ON m.ROWID = maj.message_id "
            "WHERE a.filename IS NOT NULL AND a.filename != '' "
            "AND (m.date_retracted IS NULL OR m.date_retracted = 0) "
            "GROUP BY a.ROWID ORDER BY a.ROWID ASC");
    QList<AttachmentRecord> records;
    while (statement.executeStep()) {
        AttachmentRecord record{
            .attachmentRowId = statement.getColumn(0).getInt64(),
            .messageRowId = statement.getColumn(1).getInt64(),
            .path = AttachmentPaths::resolve(LibrarySql::text(statement.getColumn(2)), messagesFolder),
            .mimeType = LibrarySql::optionalText(statement.getColumn(3)),
        };
        addFileFacts(record);
        records.append(std::move(record));
    }
    return records;
}

} // namespace AttachmentListing
