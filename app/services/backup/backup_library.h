#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class BackupScratch;

// A phone backup opened as a Messages library: its messages database and address book
// are written (decrypted when need be) into a private folder laid out like a Mac home
// folder, and its attachment files are written there on first use, found by fileID.
// The backup folder itself is only read. Everything written goes with the object.
class BackupLibrary {
public:
    enum class Problem { none, needsPassword, wrongPassword, unsupported, damaged, noMessages, noPrivateFolder };

    struct Opened {
        std::shared_ptr<BackupLibrary> library;
        Problem problem = Problem::none;
        QString message; // one sentence for the user; empty when it opened
    };

    // A folder holding Manifest.db.
    static bool isBackup(const QString &folder);
    // Whether its Manifest.plist says it is encrypted (false when it cannot be read).
    static bool isEncrypted(const QString &folder);

    // Blocking (key derivation and decryption): for a worker or the command line.
    static Opened open(const QString &folder, const std::optional<QByteArray> &password);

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
