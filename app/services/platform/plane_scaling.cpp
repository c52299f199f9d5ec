#include "services/platform/plane_scaling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Weights are fixed-point with this many fraction bits and add up to exactly one per
// target sample, so a uniform plane keeps its value.
constexpr int kWeightBits = 14;
constexpr uint32_t kOne = 1u << kWeightBits;
// Column sums keep this many fraction bits, so that a row of them times the across
// weights still fits 32 bits.
constexpr int kColumnShift = kWeightBits - 8;

// The source samples one target sample covers, with the share each one contributes.
struct AreaTap {
    int first = 0;
    std::vector<uint32_t> weights;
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
        uint32_t given = 0;
        for (int s = tap.first; s < from && s < end; ++s) {
            const double overlap = std::min(end, s + 1.0) - std::max(start, double(s));
            const auto weight = uint32_t(overlap / (end - start) * kOne + 0.5);
            tap.weights.push_back(weight);
            given += weight;
        }
        // Rounding leftovers go to the largest share.
        auto largest = std::max_element(tap.weights.begin(), tap.weights.end());
        *largest = *largest + kOne - given;
    }
    return taps;
}

// Target-sized averages of one plane, written every third byte from `out`: the source
// rows of each target row are summed down whole (contiguous, so the compiler
// vectorises it), then that one summed row is averaged across.
void averagePlane(const SamplePlane &plane, const std::vector<AreaTap> &across,
                  const std::vector<AreaTap> &down, QImage &image, int channel)
{
    std::vector<uint32_t> column(size_t(plane.width));
    std::vector<uint16_t> summed(size_t(plane.width));
    for (size_t row = 0; row < down.size(); ++row) {
        const AreaTap &vertical = down[row];
        std::fill(column.begin(), column.end(), 0u);
        for (size_t k = 0; k < vertical.weights.size(); ++k) {
            const uint8_t *line = plane.data + qsizetype(vertical.first + int(k)) * plane.stride;
            const uint32_t weight = vertical.weights[k];
            for (int x = 0; x < plane.width; ++x)
                column[size_t(x)] += weight * line[x];
        }
        for (int x = 0; x < plane.width; ++x)
            summed[size_t(x)] = uint16_t(column[size_t(x)] >> kColumnShift);
        uint8_t *out = image.scanLine(int(row)) + channel;
        for (const AreaTap &horizontal : across) {
            uint32_t sum = 0;
            for (size_t k = 0; k < horizontal.weights.size(); ++k)
                sum += horizontal.weights[k] * summed[size_t(horizontal.first) + k];
            *out = uint8_t(std::min<uint32_t>(255, (sum + (1u << (kWeightBits + 7))) >> (kWeightBits + 8)));
            out += 3;
        }
    }
}

} // namespace

QImage PlaneScaling::toRgb(const SamplePlane &red, const SamplePlane &green, const SamplePlane &blue,
                          QSize target)
{
    if (target.isEmpty() || !red.data || !green.data || !blue.data)
        return {};
    QImage image(target, QImage::Format_RGB888);
    const SamplePlane *planes[] = {&red, &green, &blue};
    for (int channel = 0; channel < 3; ++channel) {
        const SamplePlane &plane = *planes[channel];
        averagePlane(plane, areaTaps(plane.width, target.width()), areaTaps(plane.height, target.height()),
                     image, channel);
    }
    return image;
}
