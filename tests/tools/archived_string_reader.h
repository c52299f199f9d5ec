#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <optional>

// Reads the string of an archived attributed string by its length prefix alone: the
// first "+" string after the NSString class name, whose length is one byte, or 0x81 and
// 16 bits, or 0x82 and 32 bits. Independent of the generator's writer on purpose.
struct ArchivedString {
    QString text;
    int lengthBytes = 0; // 1, 3 or 5: how the length was written
};

inline std::optional<ArchivedString> readArchivedString(const QByteArray &blob)
{
    const qsizetype className = blob.indexOf("NSString");
    const qsizetype marker = className < 0 ? -1 : blob.indexOf(QByteArray("\x84\x01\x2b", 3), className);
    if (marker < 0 || marker + 3 >= blob.size())
        return std::nullopt;
    const qsizetype prefix = marker + 3;
    const quint8 lead = quint8(blob.at(prefix));
    qint64 length = lead;
    int lengthBytes = 1;
    if (lead == 0x81 && prefix + 3 <= blob.size()) {
        length = qFromLittleEndian<qint16>(blob.constData() + prefix + 1);
        lengthBytes = 3;
    } else if (lead == 0x82 && prefix + 5 <= blob.size()) {
        length = qFromLittleEndian<qint32>(blob.constData() + prefix + 1);
        lengthBytes = 5;
    }
    const qsizetype start = prefix + lengthBytes;
    if (length < 0 || start + length > blob.size())
        return std::nullopt;
    return ArchivedString{QString::fromUtf8(blob.mid(start, length)), lengthBytes};
}
