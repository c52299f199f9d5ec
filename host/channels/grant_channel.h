#pragma once

#include "folder_dialog.h"
#include "method_channel.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// "com.larkvault.app/grant": the user's real home folder and folders granted under
// short names. A grant is a bookmark file holding the folder's path; the grants
// in use stay active for the rest of the process.
class GrantChannel {
public:
    // Without a grants folder (no home folder) nothing can be granted.
    GrantChannel(std::optional<QString> grantsDir, FolderPicker picker);

    void handle(const embedding::MethodCall &call, const embedding::MethodResultReply &reply);

    // The account's home folder, else the home folder of the environment.
    static std::optional<QString> realHome();

private:
    std::optional<QString> bookmarkPath(const QString &name) const;
    embedding::EncodableValue resolve(const QString &name);
    void forget(const QString &name);
    void request(const QString &name, const FolderRequest &request,
                 const embedding::MethodResultReply &reply);
    embedding::EncodableValue saveGrant(const QString &name, const QString &folder);

    std::optional<QString> grantsDir_;
    FolderPicker picker_;
    QHash<QString, QString> active_; // grants in use by this process
    QObject context_;                // ends deferred requests with the channel
};
