#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace chatdb {

// Who made the backup, as Info.plist names it.
struct BackupDevice {
    QString name = QStringLiteral("Alex's iPhone");
    QDateTime date = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    QString identifier = QStringLiteral("00008110-001A2B3C4D5E6F70");
};

// How an encrypted backup's password becomes its key (the keybag's DPIC and ITER).
struct BackupPassword {
    QByteArray password;
    quint32 slowRounds = 10'000'000;
    quint32 rounds = 10'000;
};

// Writes a phone backup folder: each file at xx/<fileID> (fileID = SHA-1 of
// "domain-relativePath"), Manifest.db listing them, Manifest.plist, Info.plist and
// Status.plist. With a password every file and Manifest.db itself are encrypted and
// Manifest.plist carries the keybag. Throws std::runtime_error or SQLite::Exception.
class BackupWriter {
public:
    BackupWriter(QString root, std::optional<BackupPassword> password, BackupDevice device = {});
    ~BackupWriter();

    static QString fileIdOf(const QString &domain, const QString &relativePath);

    // Copies (or encrypts) source into the backup and lists it; returns its fileID.
    QString addFile(const QString &domain, const QString &relativePath, const QString &source);
    // Lists a file whose bytes are not in the backup (as a damaged backup might).
    void listMissingFile(const QString &domain, const QString &relativePath);

    void finish();

private:
    void listFile(const QString &fileId, const QString &domain, const QString &relativePath, qint64 size,
                  const std::optional<QByteArray> &storedKey);
    QByteArray keybag() const;

    QString root_;
    std::optional<BackupPassword> password_;
    BackupDevice device_;
    QByteArray passwordKey_;
    QHash<quint32, QByteArray> classKeys_;
    std::unique_ptr<SQLite::Database> manifest_;
    std::unique_ptr<SQLite::Statement> insert_;
    QByteArray keybagSalt_;
    QByteArray keybagPasswordSalt_;
};

} // namespace chatdb
