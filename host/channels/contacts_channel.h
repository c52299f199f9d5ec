#pragma once

#include "method_channel.h"

#include <QThreadPool>

#include <optional>

// "com.larkvault.app/contacts": the user's contacts with a phone number or an
// e-mail address, read from the vCard files (*.vcf, in sub-folders too) of the
// contacts folder. Access counts as authorised when that folder can be read,
// denied when it exists but cannot, and not yet determined when it is absent.
class ContactsChannel {
public:
    // Without a folder (no home folder) access stays not yet determined.
    explicit ContactsChannel(const std::optional<QString> &folder);

    void handle(const embedding::MethodCall &call, const embedding::MethodResultReply &reply);

    // $XDG_DATA_HOME/contacts, default ~/.local/share/contacts, where vdirsyncer
    // and khard keep them.
    static std::optional<QString> defaultFolder();

private:
    QString folder_;
    QThreadPool pool_;
};
