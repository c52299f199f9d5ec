#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// Reading the property lists of a phone backup (binary or XML) through libplist.
class BackupPlist {
public:
    // Nothing when the bytes are not a property list with a dictionary at its root.
    static std::optional<BackupPlist> parse(const QByteArray &bytes);
    static std::optional<BackupPlist> read(const QString &file);

    std::optional<QByteArray> data(const char *key) const;
    std::optional<bool> boolean(const char *key) const;
    std::optional<QString> text(const char *key) const;
    std::optional<QDateTime> date(const char *key) const;
    std::optional<BackupPlist> dict(const char *key) const;

    // Files.file of a manifest row: a keyed archive of the file's record. Its plain size
    // and, in an encrypted backup, its stored key (EncryptionKey, as data or as an
    // archived NSData). Nothing when the archive has no root record or no Size.
    struct FileRecord {
        qint64 size = 0;
        std::optional<QByteArray> encryptionKey;
    };
    static std::optional<FileRecord> fileRecord(const QByteArray &archive);

private:
    struct Tree;
    BackupPlist(std::shared_ptr<Tree> tree, void *node) : tree_(std::move(tree)), node_(node) {}
    void *item(const char *key, int type) const;

    std::shared_ptr<Tree> tree_; // keeps the parsed property list alive
    void *node_;
};
