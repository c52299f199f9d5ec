#pragma once

#include <QString>

namespace chatdb {

// Where Messages keeps an attachment file: "Attachments/xx/NN/<GUID>/<name>" below the
// Messages folder, stored in attachment.filename as "~/Library/Messages/" + that path.
struct AttachmentLocation {
    QString relativePath;
    QString storedFilename;
};

AttachmentLocation attachmentLocation(const QString &guid, const QString &fileName);

} // namespace chatdb
