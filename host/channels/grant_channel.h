#pragma once

#include "method_channel.h"

#include <QHash>
#include <QString>

// "com.larkvault.app/grant": the user's real home folder and folders granted under
// short names. A grant is a bookmark file holding the folder's path.
class GrantChannel {
public:
    explicit GrantChannel(QString grantsDir);

    void handle(const embedding::MethodCall &call, const embedding::MethodResultReply &reply);

    static QString realHome();

private:
    std::optional<QString> bookmarkPath(const QString &name) const;
    embedding::EncodableValue resolve(const QString &name);
    void forget(const QString &name);

    QString grantsDir_;
    QHash<QString, QString> active_; // grants in use by this process
};
