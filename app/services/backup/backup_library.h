#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

class BackupScratch;

// A phone backup opened as a Messages library: its messages database and address book
// are written (decrypted when need be) into a private folder laid out like a Mac home
// folder, and its attachment files are written there on first use, found by fileID.
// The backup folder itself is only read. Everything written goes with the object.
class BackupLibrary {
public:
    enum class Problem {
        none,
        needsPassword,
        wrongPassword,
        unsupported,
        damaged,
        noMessages,
        noPrivateFolder,
        stopped,
    };

    struct Opened {
        std::shared_ptr<BackupLibrary> library;
        Problem problem = Problem::none;
        QString message; // one sentence for the user; empty when it opened
    };

    // A folder holding Manifest.db, or Manifest.mbdb as backups made before iOS 10 do
    // (those are recognised only to be refused plainly).
    static bool isBackup(const QString &folder);
    // Whether opening it asks for a password: its Manifest.plist says it is encrypted
    // (false when it cannot be read, and for the older kind, which is not opened at all).
    static bool isEncrypted(const QString &folder);

    // Blocking (key derivation and decryption): for a worker or the command line. A stop
    // request ends it within milliseconds, as stopped, with nothing left behind.
    static Opened open(const QString &folder, const std::optional<QByteArray> &password,
                       const std::stop_token &stop = {});

    ~BackupLibrary();
    BackupLibrary(const BackupLibrary &) = delete;
    BackupLibrary &operator=(const BackupLibrary &) = delete;

    // The messages database, where the rest of the application reads it.
    QString databasePath() const;
    const QString &backupFolder() const { return folder_; }

private:
    class Files;
    BackupLibrary(QString folder, std::unique_ptr<BackupScratch> scratch);
    QString messagesFolder() const;

    QString folder_;
    std::unique_ptr<BackupScratch> scratch_;
    std::shared_ptr<Files> files_;
};
