#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "models/message_extras.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Where attachment files live, from the stored file name ("~/Library/Messages/…").
class AttachmentPaths {
public:
    // The folder that holds the database: a library copied, granted or generated
    // anywhere keeps its attachments beside its chat.db.
    static QString messagesFolderOf(const QString &dbPath);

    // The absolute path of a stored file name: inside the Messages folder when there is
    // one (a phone's "~/Library/SMS/…" too, fetched from its supply when the folder has
    // one), else relative to HOME for "~/…", else the name as stored.
    static QString resolve(const QString &filename, const std::optional<QString> &messagesFolder);
};

// Size (bytes) and modification time (ms since 1970) of a file.
struct AttachmentFileFacts {
    qint64 size = 0;
    qint64 mtime = 0;
};

// Which attachment files may be read at all: a library's rows can name any file, so
// only regular files that lie, after links, inside the "Attachments" folder beside the
// database are; the rest count as missing.
struct stat;

class AttachmentFolder {
public:
    // Without a Messages folder nothing may be read.
    explicit AttachmentFolder(const std::optional<QString> &messagesFolder);

    // None for a missing file and for one that may not be read.
    std::optional<AttachmentFileFacts> facts(const QString &path) const;
    // The name leads somewhere (a file, a device, a dangling link) that may not be read.
    bool refuses(const QString &path) const;

private:
    // The folder's canonical path inside the Attachments folder, or empty when it is
    // missing or leads elsewhere.
    QString canonicalFolder(const QString &folder, bool keep) const;
    std::optional<AttachmentFileFacts> resolvedFacts(const QString &path) const;
    // lstat of a path below the folder (canonical up to its last name).
    bool statInFolder(const QString &path, struct stat &status) const;

    QString folder_; // canonical; empty when there is none
    // Folders above the files' own, resolved once: attachments share a few of them.
    mutable QHash<QString, QString> canonicalFolders_;
    mutable std::shared_ptr<const int> folderHandle_; // opened when first needed
};

// One message's attachments as a description ("Image: a.jpg, File: z.pdf"), the path
// of the first one that has a file name, and each of them.
struct AttachmentDetails {
    std::optional<QString> description{};
    std::optional<QString> path{};
    QList<MessageAttachment> attachments{};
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
    AttachmentFolder folder_;
    std::optional<SQLite::Statement> statement_;
};
