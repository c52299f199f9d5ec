#include "services/platform/plane_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The source samples one target sample covers, with the share each one contributes.
struct AreaTap {
    int first = 0;
    std::vector<float> weights;
};

std::vector<AreaTap> areaTaps(int from, int to)
{
    std::vector<AreaTap> taps(static_cast<size_t>(to));
    const double scale = double(from) / to;
    for (int t = 0; t < to; ++t) {
        const double start = t * scale;
        const double end = std::min(double(from), (t + 1) * scale);
        AreaTap &tap = taps[size_t(t)];
        tap.first = int(start);
        for (int s = tap.first; s < from && s < end; ++s) {
            const double overlap = std::min(end, s + 1.0) - std::max(start, double(s));
            tap.weights.push_back(float(overlap / (end - start)));
        }
    }
    return taps;
}

// Separable area average: rows first, then columns, into target-sized floats.
std::vector<float> areaAverage(const SamplePlane &plane, QSize target)
{
    const std::vector<AreaTap> across = areaTaps(plane.width, target.width());
    const std::vector<AreaTap> down = areaTaps(plane.height, target.height());
    std::vector<float> rows(size_t(plane.height) * size_t(target.width()));
    for (int y = 0; y < plane.height; ++y) {
        const uint8_t *line = plane.data + qsizetype(y) * plane.stride;
        float *out = rows.data() + size_t(y) * size_t(target.width());
        for (int x = 0; x < target.width(); ++x) {
            const AreaTap &tap = across[size_t(x)];
            float sum = 0;
            for (size_t k = 0; k < tap.weights.size(); ++k)
                sum += tap.weights[k] * line[tap.first + int(k)];
            out[x] = sum;
        }
    }
    std::vector<float> result(size_t(target.width()) * size_t(target.height()), 0.0f);
    for (int y = 0; y < target.height(); ++y) {
        const AreaTap &tap = down[size_t(y)];
        float *out = result.data() + size_t(y) * size_t(target.width());
        for (size_t k = 0; k < tap.weights.size(); ++k) {
            const float *in = rows.data() + size_t(tap.first + int(k)) * size_t(target.width());
            for (int x = 0; x < target.width(); ++x)
                out[x] += tap.weights[k] * in[x];
        }
    }
    return result;
}

uint8_t toByte(float value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

} // namespace

QImage PlaneScaling::toRgb(const SamplePlane &red, const SamplePlane &green, const SamplePlane &blue,
                          QSize target)
{
    if (target.isEmpty() || !red.data || !green.data || !blue.data)
        return {};
    const std::vector<float> planes[] = {areaAverage(red, target), areaAverage(green, target),
                                         areaAverage(blue, target)};
    QImage image(target, QImage::Format_RGB888);
    for (int row = 0; row < target.height(); ++row) {
        uint8_t *line = image.scanLine(row);
        const size_t base = size_t(row) * size_t(target.width());
        for (int x = 0; x < target.width(); ++x) {
            for (int channel = 0; channel < 3; ++channel)
                line[3 * x + channel] = toByte(planes[channel][base + size_t(x)]);
        }
    }
    return image;
}
