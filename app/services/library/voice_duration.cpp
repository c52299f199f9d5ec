#include "services/library/voice_duration.h"

#include <QFile>
#include <QtEndian>

#include <bit>
#include <cmath>

namespace VoiceDuration {

namespace {

constexpr int kMostChunks = 64;
constexpr double kMostSeconds = 24.0 * 3600;

template <typename T> std::optional<T> readBigEndian(QIODevice &file)
{
    T value{};
    if (file.read(reinterpret_cast<char *>(&value), sizeof value) != qint64(sizeof value))
        return std::nullopt;
    return qFromBigEndian(value);
}

std::optional<double> readDouble(QIODevice &file)
{
    const auto bits = readBigEndian<quint64>(file);
    return bits ? std::optional<double>(std::bit_cast<double>(*bits)) : std::nullopt;
}

struct Layout {
    double sampleRate = 0;
    quint32 bytesPerPacket = 0;
    quint32 framesPerPacket = 0;
};

} // namespace

std::optional<int> ofCaf(QIODevice &file)
{
    if (file.read(4) != QByteArray("caff") || readBigEndian<quint16>(file) != 1 || !readBigEndian<quint16>(file))
        return std::nullopt;
    std::optional<Layout> layout;
    std::optional<qint64> validFrames;
    std::optional<qint64> dataBytes;
    for (int chunk = 0; chunk < kMostChunks && !file.atEnd(); ++chunk) {
        const QByteArray type = file.read(4);
        const auto size = readBigEndian<qint64>(file);
        if (type.size() != 4 || !size)
            break;
        const qint64 start = file.pos();
        if (type == "desc") {
            Layout read;
            const auto rate = readDouble(file);
            file.skip(8); // format id and flags
            const auto bytes = readBigEndian<quint32>(file);
            const auto frames = readBigEndian<quint32>(file);
            if (!rate || !bytes || !frames)
                return std::nullopt;
            layout = Layout{*rate, *bytes, *frames};
        } else if (type == "pakt") {
            file.skip(8); // packets
            validFrames = readBigEndian<qint64>(file);
        } else if (type == "data") {
            // -1: the data runs to the end of the file; the first four bytes count edits.
            dataBytes = (*size < 0 ? file.size() - start : *size) - 4;
            break;
        }
        if (*size < 0 || !file.seek(start + *size))
            break;
    }
    if (!layout || !(layout->sampleRate > 0))
        return std::nullopt;
    double seconds = -1;
    if (validFrames && *validFrames >= 0)
        seconds = double(*validFrames) / layout->sampleRate;
    else if (dataBytes && *dataBytes >= 0 && layout->bytesPerPacket > 0 && layout->framesPerPacket > 0)
        seconds = double(*dataBytes / layout->bytesPerPacket) * layout->framesPerPacket / layout->sampleRate;
    if (seconds < 0 || seconds > kMostSeconds)
        return std::nullopt;
    return int(std::lround(seconds));
}

std::optional<int> ofFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ofCaf(file);
}

} // namespace VoiceDuration
