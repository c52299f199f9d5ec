#pragma once

#include "models/attachment_record.h"

#include <SQLiteCpp/Database.h>

#include <QList>

// Every attachment of the library that has a file name and a message that is not
// unsent, once, under the lowest such message; with its resolved path and, for a
// regular file, its size and modification time. In attachment row id order. Stickers
// are left out: placed on messages, kept in the sticker cache rather than among the
// attachments, they hold nothing to read.
namespace AttachmentListing {

QList<AttachmentRecord> list(SQLite::Database &db, const std::optional<QString> &messagesFolder);

} // namespace AttachmentListing
