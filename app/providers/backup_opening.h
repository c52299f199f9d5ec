#pragma once

#include "services/backup/backup_listing.h"

#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <stop_token>

class BackupLibrary;

// The window's way into phone backups: a folder holding several lists them by device
// and date to pick from; an encrypted one asks for its password, which goes to the
// worker that opens the backup and is kept nowhere. UI thread.
class BackupOpening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    // One map per backup: deviceName, dateText, encrypted.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    // The device whose backup waits for its password; empty when none does.
    Q_PROPERTY(QString passwordFor READ passwordFor NOTIFY changed)
    // Why the last password or backup did not open; empty when nothing failed.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    using QObject::QObject;
    ~BackupOpening() override;

    // When the folder is a backup or holds some, starts with it and says true.
    bool begin(const QString &folder);

    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void submitPassword(const QString &password);
    // Drops what is shown and stops an opening still running (its key derivation too).
    Q_INVOKABLE void cancel();

    QVariantList choices() const;
    const QString &passwordFor() const { return passwordFor_; }
    const QString &problem() const { return problem_; }
    bool busy() const { return busy_; }

    // The backup in use; kept while its library is read, its private folder with it.
    const std::shared_ptr<BackupLibrary> &library() const { return library_; }
    // Lets the backup go (the application is quitting): its private folder is removed.
    void close();

signals:
    void changed();
    // The backup opened; the rest of the application reads it at databasePath.
    void opened(const QString &databasePath);
    // Not a password matter: the reason, for the permission screen's message bar.
    void failed(const QString &reason);

private:
    void start(const BackupEntry &entry, const std::optional<QByteArray> &password);

    QList<BackupEntry> choices_;
    std::optional<BackupEntry> waiting_;
    QString passwordFor_;
    QString problem_;
    bool busy_ = false;
    int generation_ = 0;
    std::stop_source running_;
    std::shared_ptr<BackupLibrary> library_;
};
