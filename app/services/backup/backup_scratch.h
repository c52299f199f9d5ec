#pragma once

#include <QString>

#include <memory>

// The private folder decrypted backup files are written to: one per opened backup below
// a folder of this user's in the temporary location, both mode 0700. It is removed when
// the object goes; folders left by processes that ended without removing theirs are
// removed at the next start.
class BackupScratch {
public:
    // Nothing when the folder cannot be made private.
    static std::unique_ptr<BackupScratch> create();
    static void removeLeftovers();
    // This process's folders, at once: it is ending on a signal. Any thread.
    static void removeOwn();
    // Where every process's folders live (tests look there).
    static QString parentFolder();

    ~BackupScratch();
    BackupScratch(const BackupScratch &) = delete;
    BackupScratch &operator=(const BackupScratch &) = delete;

    const QString &path() const { return path_; }

private:
    explicit BackupScratch(QString path) : path_(std::move(path)) {}

    QString path_;
};
