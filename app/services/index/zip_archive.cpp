#include "services/index/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kZip64EndOfDirectory = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr qint64 kDirectoryEntrySize = 46;
constexpr qint64 kLocalHeaderSize = 30;

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what);
}

// Little-endian fields at an offset the caller has checked to be inside the bytes.
quint64 field(QByteArrayView bytes, qint64 at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

bool fits(QByteArrayView bytes, qint64 at, qint64 length)
{
    return at >= 0 && length >= 0 && at <= bytes.size() && length <= bytes.size() - at;
}

// The largest an entry may inflate to and still be within the limits.
qint64 allowedSize(qint64 compressed, const ZipLimits &limits)
{
    const qint64 byRatio = compressed > limits.entryBytes / std::max<qint64>(limits.ratio, 1)
                               ? limits.entryBytes
                               : compressed * limits.ratio;
    return std::min(limits.entryBytes, std::max(limits.ratioGraceBytes, byRatio));
}

struct Directory {
    qint64 count = 0;
    qint64 size = 0;
    qint64 offset = 0;
};

// The end-of-directory record nearest the end (a comment may follow it), and the
// 64-bit one it points to when its own fields are full.
Directory directoryOf(QByteArrayView bytes)
{
    constexpr qint64 kRecord = 22;
    qint64 at = bytes.size() - kRecord;
    const qint64 lowest = std::max<qint64>(0, at - 0xFFFF);
    while (at >= lowest
           && (field(bytes, at, 4) != kEndOfDirectory || field(bytes, at + 20, 2) > quint64(bytes.size() - at - kRecord)))
        --at;
    if (at < lowest)
        fail("ZIP: Not a zip archive");
    if (field(bytes, at + 4, 2) != 0 || field(bytes, at + 6, 2) != 0)
        fail("ZIP: archives on several disks are not read");
    Directory directory{qint64(field(bytes, at + 10, 2)), qint64(field(bytes, at + 12, 4)),
                        qint64(field(bytes, at + 16, 4))};
    if (directory.count == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF) {
        const qint64 locator = at - 20;
        if (!fits(bytes, locator, 20) || field(bytes, locator, 4) != kZip64Locator)
            fail("ZIP: 64-bit directory not found");
        const auto record = qint64(std::min<quint64>(field(bytes, locator + 8, 8), quint64(bytes.size())));
        if (!fits(bytes, record, 56) || field(bytes, record, 4) != kZip64EndOfDirectory)
            fail("ZIP: 64-bit directory not found");
        directory = {qint64(std::min<quint64>(field(bytes, record + 32, 8), quint64(bytes.size()))),
                     qint64(std::min<quint64>(field(bytes, record + 40, 8), quint64(bytes.size()))),
                     qint64(std::min<quint64>(field(bytes, record + 48, 8), quint64(bytes.size())))};
    }
    if (!fits(bytes, directory.offset, directory.size) || directory.count > directory.size / kDirectoryEntrySize)
        fail("ZIP: inconsistent central directory");
    return directory;
}

// Replaces the 32-bit fields that are full with their values from the 64-bit extra field.
void readZip64Extra(QByteArrayView extra, qint64 &size, qint64 &compressed, qint64 &localHeader)
{
    for (qint64 at = 0; at + 4 <= extra.size();) {
        const auto id = field(extra, at, 2);
        const auto length = qint64(field(extra, at + 2, 2));
        if (at + 4 + length > extra.size())
            return;
        if (id == 0x0001) {
            qint64 next = at + 4;
            for (qint64 *value : {&size, &compressed, &localHeader}) {
                if (*value != 0xFFFFFFFF)
                    continue;
                if (next + 8 > at + 4 + length)
                    fail("ZIP: inconsistent 64-bit sizes");
                *value = qint64(std::min<quint64>(field(extra, next, 8), quint64(INT64_MAX)));
                next += 8;
            }
            return;
        }
        at += 4 + length;
    }
}

} // namespace

ZipArchive::ZipArchive(const QByteArray &bytes, ZipLimits limits) : bytes_(bytes), limits_(limits)
{
    const QByteArrayView all(bytes_);
    const Directory directory = directoryOf(all);
    entries_.reserve(size_t(directory.count));
    qint64 at = directory.offset;
    const qint64 end = directory.offset + directory.size;
    for (qint64 i = 0; i < directory.count; ++i) {
        if (at + kDirectoryEntrySize > end || field(all, at, 4) != kDirectoryEntry)
            fail("ZIP: inconsistent central directory");
        const qint64 nameLength = qint64(field(all, at + 28, 2));
        const qint64 extraLength = qint64(field(all, at + 30, 2));
        const qint64 commentLength = qint64(field(all, at + 32, 2));
        const qint64 next = at + kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (next > end)
            fail("ZIP: inconsistent central directory");
        Entry entry;
        entry.name = QString::fromUtf8(all.sliced(at + kDirectoryEntrySize, nameLength));
        entry.flags = quint16(field(all, at + 8, 2));
        entry.method = quint16(field(all, at + 10, 2));
        entry.crc = quint32(field(all, at + 16, 4));
        entry.compressed = qint64(field(all, at + 20, 4));
        entry.size = qint64(field(all, at + 24, 4));
        entry.localHeader = qint64(field(all, at + 42, 4));
        readZip64Extra(all.sliced(at + kDirectoryEntrySize + nameLength, extraLength), entry.size, entry.compressed,
                       entry.localHeader);
        entries_.push_back(entry);
        at = next;
    }
    byName_.resize(entries_.size());
    std::iota(byName_.begin(), byName_.end(), 0);
    std::stable_sort(byName_.begin(), byName_.end(),
                     [this](quint32 a, quint32 b) { return entries_[a].name < entries_[b].name; });
}

ZipArchive::~ZipArchive()
{
    if (inflater_) {
        inflateEnd(inflater_);
        delete inflater_;
    }
}

QStringList ZipArchive::entryNames() const
{
    QStringList names;
    names.reserve(qsizetype(entries_.size()));
    for (const Entry &entry : entries_)
        names.append(entry.name);
    return names;
}

std::optional<QByteArray> ZipArchive::entry(const QString &name) const
{
    const auto found = std::lower_bound(byName_.begin(), byName_.end(), name,
                                        [this](quint32 index, const QString &key) { return entries_[index].name < key; });
    if (found == byName_.end() || entries_[*found].name != name)
        return std::nullopt;
    const Entry &entry = entries_[*found];

    const QByteArrayView all(bytes_);
    if (entry.flags & 0x0001)
        fail("cannot open entry: it is encrypted");
    // Only the lengths are taken from the local header; a damaged one is otherwise
    // passed over, and the checksum decides whether what follows is the entry.
    if (!fits(all, entry.localHeader, kLocalHeaderSize))
        fail("cannot open entry: no local header");
    const qint64 data = entry.localHeader + kLocalHeaderSize + qint64(field(all, entry.localHeader + 26, 2))
                        + qint64(field(all, entry.localHeader + 28, 2));
    if (data > all.size())
        fail("cannot open entry: it starts past the archive");
    const QByteArrayView stored = all.sliced(data, std::min(entry.compressed, all.size() - data));
    // The declared sizes may lie, so the limits are checked again while inflating.
    if (entry.size > allowedSize(entry.compressed, limits_))
        fail("entry too large");

    QByteArray content;
    if (entry.method == 0) {
        if (stored.size() > limits_.entryBytes)
            fail("entry too large");
        if (inflated_ + stored.size() > limits_.totalBytes)
            fail("archive too large");
        content = stored.toByteArray();
    } else if (entry.method == 8) {
        content = inflate(entry, stored);
    } else {
        fail("cannot open entry: compression method " + std::to_string(entry.method) + " is not read");
    }
    if (crc32_z(0, reinterpret_cast<const Bytef *>(content.constData()), size_t(content.size())) != entry.crc)
        fail("cannot inflate entry: CRC error");
    inflated_ += content.size();
    return content;
}

QByteArray ZipArchive::inflate(const Entry &entry, QByteArrayView data) const
{
    if (data.size() > qint64(std::numeric_limits<uInt>::max()))
        fail("entry too large");
    if (!inflater_) {
        inflater_ = new z_stream{};
        if (inflateInit2(inflater_, -MAX_WBITS) != Z_OK) {
            delete inflater_;
            inflater_ = nullptr;
            fail("cannot inflate entry: out of memory");
        }
    } else {
        inflateReset(inflater_);
    }
    z_stream &stream = *inflater_;
    stream.next_in = const_cast<Bytef *>(reinterpret_cast<const Bytef *>(data.data()));
    stream.avail_in = uInt(data.size());

    const qint64 allowed = allowedSize(entry.compressed, limits_);
    QByteArray out(qsizetype(entry.size), Qt::Uninitialized);
    qint64 produced = 0;
    for (;;) {
        if (produced == out.size())
            out.resize(qsizetype(std::min(std::max<qint64>(out.size() * 2, 4096), allowed + 1)));
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        stream.avail_out = uInt(out.size() - produced);
        const int status = ::inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (produced > allowed)
            fail("entry too large");
        if (inflated_ + produced > limits_.totalBytes)
            fail("archive too large");
        // Input that ends before the stream does is left to the checksum.
        if (status == Z_STREAM_END || (status == Z_BUF_ERROR && stream.avail_out > 0))
            break;
        if (status != Z_OK && status != Z_BUF_ERROR)
            fail(std::string("cannot inflate entry: ") + (stream.msg ? stream.msg : "invalid data"));
    }
    out.truncate(qsizetype(produced));
    return out;
}
