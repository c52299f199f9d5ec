#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>

#include <optional>

// Where attachment files live, from the stored file name ("~/Library/Messages/…").
class AttachmentPaths {
public:
    // The folder that holds the database: a library copied, granted or generated
    // anywhere keeps its attachments beside its chat.db.
    static QString messagesFolderOf(const QString &dbPath);

    // The absolute path of a stored file name: inside the Messages folder when there is
    // one, else relative to HOME for "~/…", else the name as stored.
    static QString resolve(const QString &filename, const std::optional<QString> &messagesFolder);
};

// One message's attachments as a description ("Image: a.jpg, File: z.pdf") and the path
// of the first one that has a file name.
struct AttachmentDetails {
    std::optional<QString> description{};
    std::optional<QString> path{};
};

// Reads attachment details message by message with one prepared statement.
class AttachmentDetailsReader {
public:
    AttachmentDetailsReader(SQLite::Database &db, std::optional<QString> messagesFolder);

    // Never throws: a failure gives no details (and one console line).
    AttachmentDetails of(qint64 messageRowId);

private:
    AttachmentDetails read(qint64 messageRowId);

    SQLite::Database &db_;
    std::optional<QString> messagesFolder_;
    std::optional<SQLite::Statement> statement_;
};
