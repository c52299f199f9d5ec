#include "files/media_files.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numbers>

namespace files {

namespace {

// Big-endian field writer for QuickTime atoms and CAF chunks.
class Bytes {
public:
    Bytes &u8(quint8 v) { return raw(&v, 1); }
    Bytes &u16(quint16 v)
    {
        v = qToBigEndian(v);
        return raw(&v, 2);
    }
    Bytes &u32(quint32 v)
    {
        v = qToBigEndian(v);
        return raw(&v, 4);
    }
    Bytes &u64(quint64 v)
    {
        v = qToBigEndian(v);
        return raw(&v, 8);
    }
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    Bytes &tag(const char (&fourCc)[5]) { return raw(fourCc, 4); }
    Bytes &zeros(int n)
    {
        data_.append(QByteArray(n, '\0'));
        return *this;
    }
    Bytes &bytes(const QByteArray &b)
    {
        data_.append(b);
        return *this;
    }
    const QByteArray &data() const { return data_; }

private:
    Bytes &raw(const void *p, int n)
    {
        data_.append(static_cast<const char *>(p), n);
        return *this;
    }
    QByteArray data_;
};

QByteArray atom(const char (&type)[5], const QByteArray &payload)
{
    return Bytes().u32(quint32(8 + payload.size())).tag(type).bytes(payload).data();
}

QByteArray fullAtom(const char (&type)[5], quint32 flags, const QByteArray &payload)
{
    return atom(type, Bytes().u32(flags).bytes(payload).data());
}

QByteArray unityMatrix()
{
    return Bytes()
        .u32(0x00010000)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0x00010000)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0x40000000)
        .data();
}

QByteArray jpegSampleDescription(int width, int height)
{
    Bytes entry;
    entry.zeros(6).u16(1);           // reserved, data reference index
    entry.u16(0).u16(0).tag("appl"); // version, revision, vendor
    entry.u32(0).u32(512);           // temporal, spatial quality
    entry.u16(quint16(width)).u16(quint16(height));
    entry.u32(72 << 16).u32(72 << 16).u32(0).u16(1);
    QByteArray name(32, '\0');
    name[0] = 12;
    std::memcpy(name.data() + 1, "Photo - JPEG", 12);
    entry.bytes(name).u16(24).u16(0xFFFF);
    return atom("jpeg", entry.data());
}

QByteArray sampleTable(const QList<QByteArray> &samples, int width, int height, quint32 frameDuration,
                       quint32 dataOffset)
{
    const quint32 count = quint32(samples.size());
    Bytes sizes;
    sizes.u32(0).u32(count);
    for (const QByteArray &sample : samples)
        sizes.u32(quint32(sample.size()));
    return atom("stbl",
                fullAtom("stsd", 0, Bytes().u32(1).bytes(jpegSampleDescription(width, height)).data()) +
                    fullAtom("stts", 0, Bytes().u32(1).u32(count).u32(frameDuration).data()) +
                    fullAtom("stsc", 0, Bytes().u32(1).u32(1).u32(count).u32(1).data()) +
                    fullAtom("stsz", 0, sizes.data()) +
                    fullAtom("stco", 0, Bytes().u32(1).u32(dataOffset).data()));
}

QByteArray handler(const char (&componentType)[5], const char (&subtype)[5], const char *name)
{
    const QByteArray text(name);
    return fullAtom("hdlr", 0,
                    Bytes()
                        .tag(componentType)
                        .tag(subtype)
                        .u32(0)
                        .u32(0)
                        .u32(0)
                        .u8(quint8(text.size()))
                        .bytes(text)
                        .data());
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

bool writeQuickTimeMovie(const QString &path, const QList<QImage> &frames, int framesPerSecond)
{
    if (frames.isEmpty() || framesPerSecond <= 0)
        return false;
    QList<QByteArray> samples;
    QByteArray media;
    for (const QImage &frame : frames) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!frame.save(&buffer, "JPEG", 80))
            return false;
        samples.append(jpeg);
        media.append(jpeg);
    }
    const int width = frames.first().width();
    const int height = frames.first().height();
    constexpr quint32 kTimeScale = 600;
    const quint32 frameDuration = kTimeScale / quint32(framesPerSecond);
    const quint32 duration = frameDuration * quint32(samples.size());

    const QByteArray fileType = atom("ftyp", Bytes().tag("qt  ").u32(0x200).tag("qt  ").data());
    const QByteArray mediaData = atom("mdat", media);
    const quint32 dataOffset = quint32(fileType.size() + 8);

    const QByteArray movieHeader = fullAtom("mvhd", 0,
                                            Bytes()
                                                .u32(0)
                                                .u32(0)
                                                .u32(kTimeScale)
                                                .u32(duration)
                                                .u32(0x00010000)
                                                .u16(0x0100)
                                                .zeros(10)
                                                .bytes(unityMatrix())
                                                .zeros(24)
                                                .u32(2)
                                                .data());
    const QByteArray trackHeader = fullAtom("tkhd", 0x3,
                                            Bytes()
                                                .u32(0)
                                                .u32(0)
                                                .u32(1)
                                                .u32(0)
                                                .u32(duration)
                                                .zeros(8)
                                                .u16(0)
                                                .u16(0)
                                                .u16(0)
                                                .u16(0)
                                                .bytes(unityMatrix())
                                                .u32(quint32(width) << 16)
                                                .u32(quint32(height) << 16)
                                                .data());
    const QByteArray mediaHeader =
        fullAtom("mdhd", 0, Bytes().u32(0).u32(0).u32(kTimeScale).u32(duration).u16(0).u16(0).data());
    const QByteArray mediaInfo =
        atom("minf",
             fullAtom("vmhd", 0x1, Bytes().u16(0x40).u16(0x8000).u16(0x8000).u16(0x8000).data()) +
                 handler("dhlr", "alis", "Data handler") +
                 atom("dinf", fullAtom("dref", 0, Bytes().u32(1).bytes(fullAtom("alis", 0x1, {})).data())) +
                 sampleTable(samples, width, height, frameDuration, dataOffset));
    const QByteArray track =
        atom("trak",
             trackHeader + atom("mdia", mediaHeader + handler("mhlr", "vide", "Video handler") + mediaInfo));
    return writeFile(path, fileType + mediaData + atom("moov", movieHeader + track));
}

bool writeCafAudio(const QString &path, double seconds, double frequency)
{
    constexpr double kRate = 22050;
    const int frames = int(seconds * kRate);
    QByteArray samples(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double envelope = std::sin(std::numbers::pi * i / frames);
        const double value = envelope * 0.6 * std::sin(2 * std::numbers::pi * (frequency + 40 * t) * t);
        qToLittleEndian(qint16(value * 32767), samples.data() + 2 * i);
    }
    Bytes file;
    file.tag("caff").u16(1).u16(0);
    file.tag("desc").u64(32).f64(kRate).tag("lpcm").u32(2 /* little-endian */).u32(2).u32(1).u32(1).u32(16);
    file.tag("data").u64(quint64(4 + samples.size())).u32(0).bytes(samples);
    return writeFile(path, file.data());
}

} // namespace files
