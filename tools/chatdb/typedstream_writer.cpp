#include "chatdb/typedstream_writer.h"

#include <QList>

#include <cstdint>

namespace chatdb {

namespace {

constexpr char16_t kObjectReplacement = 0xFFFC;

// A typedstream integer: small values in one byte, larger ones behind 0x81 (16-bit)
// or 0x82 (32-bit), little-endian.
void putInteger(QByteArray &out, qint64 value)
{
    if (value >= 0 && value < 0x80) {
        out.append(char(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        out.append('\x81');
        out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    } else {
        out.append('\x82');
        for (int shift = 0; shift < 32; shift += 8)
            out.append(char((value >> shift) & 0xFF));
    }
}

// A class reference introduced for the first time: name, version, then its superclass.
void putClass(QByteArray &out, const QByteArray &name, int version)
{
    out.append("\x84\x84\x84", 3);
    putInteger(out, name.size());
    out.append(name).append(char(version));
}

void putString(QByteArray &out, const QByteArray &utf8)
{
    out.append("\x92", 1);
    putClass(out, "NSString", 1);
    out.append("\x94\x84\x01\x2b", 4);
    putInteger(out, utf8.size());
    out.append(utf8).append('\x86');
}

void putNumber(QByteArray &out, int value)
{
    out.append("\x92", 1);
    putClass(out, "NSNumber", 0);
    out.append("\x84\x84\x07NSValue\x00\x94\x84\x01\x69", 15);
    putInteger(out, value);
    out.append('\x86');
}

void putKey(QByteArray &out, const QByteArray &key)
{
    out.append("\x92\x84\x96\x96", 4);
    putInteger(out, key.size());
    out.append(key).append('\x86');
}

struct Run {
    qsizetype length; // UTF-16 units
    int part;
    QString fileTransferGuid;
};

// One run per stretch of text between attachments and one per attachment character.
QList<Run> runsOf(const QString &text, const QStringList &guids)
{
    QList<Run> runs;
    qsizetype start = 0;
    int part = 0;
    int attachment = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text.at(i) != QChar(kObjectReplacement))
            continue;
        if (i > start)
            runs.append({i - start, part++, {}});
        if (!atEnd) {
            runs.append({1, part++, attachment < guids.size() ? guids.at(attachment) : QString()});
            ++attachment;
        }
        start = i + 1;
    }
    return runs;
}

} // namespace

QByteArray attributedBody(const QString &text, const QStringList &fileTransferGuids)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 256);
    out.append("\x04\x0bstreamtyped\x81\xe8\x03", 16);
    out.append("\x84\x01\x40", 3);
    putClass(out, "NSAttributedString", 0);
    out.append("\x84\x84\x08NSObject\x00\x85", 13);
    putString(out, utf8);

    for (const Run &run : runsOf(text, fileTransferGuids)) {
        out.append("\x84\x02iI\x01", 5);
        putInteger(out, run.length);
        out.append("\x92", 1);
        putClass(out, "NSDictionary", 0);
        out.append("\x94\x84\x01\x69", 4);
        putInteger(out, run.fileTransferGuid.isEmpty() ? 1 : 2);
        putKey(out, "__kIMMessagePartAttributeName");
        putNumber(out, run.part);
        if (!run.fileTransferGuid.isEmpty()) {
            putKey(out, "__kIMFileTransferGUIDAttributeName");
            putString(out, run.fileTransferGuid.toUtf8());
        }
        out.append('\x86');
    }
    out.append('\x86');
    return out;
}

} // namespace chatdb
