#include "services/library/wal_header.h"

#include <QFile>
#include <QtEndian>

#include <array>

namespace WalHeader {

namespace {

constexpr qint64 kHeaderSize = 32;
constexpr quint32 kMagicLittleEndianSums = 0x377f0682;
constexpr quint32 kMagicBigEndianSums = 0x377f0683;
constexpr quint32 kVersion = 3007000;

quint32 bigEndian(const unsigned char *bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

quint32 word(const unsigned char *bytes, bool bigEndianWords)
{
    return bigEndianWords ? bigEndian(bytes) : qFromLittleEndian<quint32>(bytes);
}

bool isPageSize(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// The running sums over the first 24 bytes, read as 32-bit words in the byte order the
// magic number names; stored big-endian in the next 8.
bool sumsMatch(const unsigned char *header, bool bigEndianWords)
{
    quint32 first = 0;
    quint32 second = 0;
    for (int at = 0; at < 24; at += 8) {
        first += word(header + at, bigEndianWords) + second;
        second += word(header + at + 4, bigEndianWords) + first;
    }
    return first == bigEndian(header + 24) && second == bigEndian(header + 28);
}

} // namespace

bool isDamaged(const QString &walPath)
{
    QFile file(walPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::array<unsigned char, kHeaderSize> header{};
    const qint64 read = file.read(reinterpret_cast<char *>(header.data()), kHeaderSize);
    if (read == 0)
        return false;
    if (read < kHeaderSize)
        return true;
    const quint32 magic = bigEndian(header.data());
    if (magic != kMagicLittleEndianSums && magic != kMagicBigEndianSums)
        return true;
    return bigEndian(header.data() + 4) != kVersion || !isPageSize(bigEndian(header.data() + 8)) ||
           !sumsMatch(header.data(), magic == kMagicBigEndianSums);
}

} // namespace WalHeader
