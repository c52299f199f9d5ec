#include "chatdb/attachment_location.h"

namespace chatdb {

AttachmentLocation attachmentLocation(const QString &guid, const QString &fileName)
{
    // Two levels of fan-out taken from the GUID's last characters.
    const QString hex = guid.right(3).toLower();
    const int bucket = QStringView(hex).left(1).toInt(nullptr, 16);
    const QString relative = QStringLiteral("Attachments/%1/%2/%3/%4")
                                 .arg(hex.right(2))
                                 .arg(bucket, 2, 10, QLatin1Char('0'))
                                 .arg(guid, fileName);
    return {relative, QStringLiteral("~/Library/Messages/") + relative};
}

} // namespace chatdb
