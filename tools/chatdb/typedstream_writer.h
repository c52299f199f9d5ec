#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace chatdb {

// Archives a text the way Messages stores message.attributedBody: a typedstream of an
// NSAttributedString whose string is UTF-8 with a one-byte, 0x81 + 16-bit or 0x82 +
// 32-bit length, followed by attribute runs. Each U+FFFC in the text is one attachment;
// its run names the matching entry of fileTransferGuids when there is one.
QByteArray attributedBody(const QString &text, const QStringList &fileTransferGuids = {});

} // namespace chatdb
