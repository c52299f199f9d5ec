#include "services/library/attachment_listing.h"

#include "services/library/attachment_details.h"
#include "services/library/sql_values.h"

namespace AttachmentListing {

QList<AttachmentRecord> list(SQLite::Database &db, const std::optional<QString> &messagesFolder)
{
    SQLite::Statement statement(
        db, "SELECT a.ROWID AS attachment_rowid, MIN(m.ROWID) AS message_rowid, a.filename, "
            "a.mime_type FROM attachment a "
            "JOIN message_attachment_join maj ON maj.attachment_id = a.ROWID "
            "JOIN message m ON m.ROWID = maj.message_id "
            "WHERE a.filename IS NOT NULL AND a.filename != '' AND COALESCE(a.is_sticker, 0) = 0 "
            "AND (m.date_retracted IS NULL OR m.date_retracted = 0) "
            "GROUP BY a.ROWID ORDER BY a.ROWID ASC");
    const AttachmentFolder folder(messagesFolder);
    QList<AttachmentRecord> records;
    while (statement.executeStep()) {
        AttachmentRecord record{
            .attachmentRowId = statement.getColumn(0).getInt64(),
            .messageRowId = statement.getColumn(1).getInt64(),
            .path = AttachmentPaths::resolve(LibrarySql::text(statement.getColumn(2)), messagesFolder),
            .mimeType = LibrarySql::optionalText(statement.getColumn(3)),
        };
        // Only a file that may be read has a size: the index reads no other.
        if (const std::optional<AttachmentFileFacts> facts = folder.facts(record.path)) {
            record.size = facts->size;
            record.mtime = facts->mtime;
        }
        records.append(std::move(record));
    }
    return records;
}

} // namespace AttachmentListing
