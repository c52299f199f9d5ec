#include "services/library/attributed_body_parser.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QByteArrayView kClassName("NSString");
constexpr char kStart0 = 0x01;
constexpr char kStart1 = 0x2B;
constexpr QByteArrayView kAttributeRuns("\x02iI");
constexpr QByteArrayView kDictionary("NSDictionary");
constexpr QByteArrayView kAttributed("NSAttributed");
constexpr quint8 kStringEnd = 0x86;

quint8 byteAt(QByteArrayView bytes, qsizetype at)
{
    return quint8(bytes[at]);
}

// The string's own length field at prefixAt: one byte below 0x80, or 0x81 / 0x82
// followed by a 16- / 32-bit little-endian count of UTF-8 bytes. Trusted only when the
// byte that closes the string follows the counted bytes.
std::optional<std::pair<qsizetype, qsizetype>> lengthPrefixedRange(QByteArrayView bytes, qsizetype prefixAt)
{
    const qsizetype n = bytes.size();
    const quint8 prefix = byteAt(bytes, prefixAt);
    qsizetype start = prefixAt + 1;
    quint64 length = 0;
    if (prefix < 0x80) {
        length = prefix;
    } else if (prefix == 0x81 && prefixAt + 2 < n) {
        start = prefixAt + 3;
        length = byteAt(bytes, prefixAt + 1) | quint64(byteAt(bytes, prefixAt + 2)) << 8;
    } else if (prefix == 0x82 && prefixAt + 4 < n) {
        start = prefixAt + 5;
        for (int k = 3; k >= 0; --k)
            length = length << 8 | byteAt(bytes, prefixAt + 1 + k);
    } else {
        return std::nullopt;
    }
    if (length >= quint64(n - start))
        return std::nullopt;
    const qsizetype end = start + qsizetype(length);
    if (byteAt(bytes, end) != kStringEnd)
        return std::nullopt;
    return std::pair(start, end);
}

// Drops C0 controls other than line feed and carriage return, and the replacement
// characters left by the archive's own bytes that do not decode.
QString cleanText(QString text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\n' && u != u'\r') || u == 0xFFFD;
    });
    return text.trimmed();
}

} // namespace

std::optional<QString> AttributedBodyParser::extractText(QByteArrayView bytes)
{
    const qsizetype classAt = bytes.indexOf(kClassName);
    if (classAt < 0)
        return std::nullopt;
    const qsizetype n = bytes.size();
    for (qsizetype i = classAt + kClassName.size(); i < n - 1; ++i) {
        if (bytes[i] != kStart0 || bytes[i + 1] != kStart1)
            continue;
        if (i + 2 >= n)
            return std::nullopt;
        const quint8 prefix = byteAt(bytes, i + 2);
        qsizetype s = i + 3;
        if (prefix == 0x82 && i + 4 < n)
            s = i + 5;
        else if (prefix == 0x81 && i + 3 < n)
            s = i + 4;
        // The text begins after the whole length field. Its high bytes are control bytes
        // (cleaned away) only for shorter texts: from 8,192 bytes on, the 16-bit length's
        // high byte is printable and would open the text.
        const qsizetype fieldEnd = prefix == 0x82 ? i + 7 : prefix == 0x81 ? i + 5 : s;
        if (fieldEnd <= n)
            s = std::max(s, fieldEnd);

        qsizetype e = n;
        const qsizetype runsAt = bytes.indexOf(kAttributeRuns, s);
        if (runsAt > s)
            e = runsAt;
        bool cutAtClassName = false;
        for (const QByteArrayView marker : {kDictionary, kAttributed}) {
            const qsizetype at = bytes.indexOf(marker, s);
            if (at > s && at < e) {
                e = at;
                cutAtClassName = true;
            }
        }
        // A class name inside the range may be the user's own words: when the length
        // field agrees with the bytes, it gives the whole text instead.
        if (cutAtClassName) {
            if (const auto range = lengthPrefixedRange(bytes, i + 2))
                std::tie(s, e) = *range;
        }

        while (e > s && byteAt(bytes, e - 1) < 0x20)
            --e;
        if (e > s)
            return cleanText(QString::fromUtf8(bytes.sliced(s, e - s)));
    }
    return std::nullopt;
}

bool AttributedBodyParser::blobContainsAscii(QByteArrayView blob, QByteArrayView needle)
{
    if (needle.isEmpty())
        return true;
    const auto foldedEquals = [](char blobByte, char needleByte) {
        const char folded = (blobByte >= 'A' && blobByte <= 'Z') ? char(blobByte + 0x20) : blobByte;
        return folded == needleByte;
    };
    return std::search(blob.begin(), blob.end(), needle.begin(), needle.end(), foldedEquals) != blob.end();
}
