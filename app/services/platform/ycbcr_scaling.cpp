/*
 * Shrinks the three planes separately to the target size by area averaging, then combines them
 * into RGB pixel by pixel. areaTaps works out, for one axis, which source samples a target sample
 * covers; areaAverage applies that across the rows and then down the columns. Since each plane
 * goes from its own size straight to the target, reduced chroma needs no step of its own. Values
 * stay floats until toByte, so rounding happens once.
 */
#include "services/platform/ycbcr_scaling.h"

#include <algorithm>
#include <cmath>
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
        // From 5 samples to 2 the scale is 2.5: the first target covers 0 to 2.5 with weights 0.4,
        // 0.4 and 0.2, the second starts inside sample 2 with 0.2, 0.4 and 0.4. From 2 to 4, each
        // target falls within one sample, which gets weight 1.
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
        // Rows are stride bytes apart, which may be more than the width when the decoder pads
        // them.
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

int toByte(float value)
{
    // Converted colours can leave the byte range: with BT.601 at full range, luma 250 and red
    // difference 50 give 320.1, which becomes 255 here.
    return int(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

} // namespace

std::optional<YCbCrMatrix> YCbCrMatrix::of(int matrixCoefficients, bool fullRange)
{
    switch (matrixCoefficients) {
    case 1: // BT.709
        return YCbCrMatrix{0.2126f, 0.0722f, fullRange};
    case 2: // unspecified: read as BT.601, as decoders do
    case 5:
    case 6: // BT.601
        return YCbCrMatrix{0.299f, 0.114f, fullRange};
    case 9:
    case 10: // BT.2020
        return YCbCrMatrix{0.2627f, 0.0593f, fullRange};
    default:
        return std::nullopt;
    }
}

QImage YCbCrScaling::toRgb(const SamplePlane &y, const SamplePlane &cb, const SamplePlane &cr,
                           const YCbCrMatrix &matrix, QSize target)
{
    if (target.isEmpty() || !y.data || !cb.data || !cr.data)
        return {};
    const std::vector<float> luma = areaAverage(y, target);
    const std::vector<float> blue = areaAverage(cb, target);
    const std::vector<float> red = areaAverage(cr, target);

    // The three luma weights sum to 1, so BT.601 leaves 0.587 for green.
    const float kg = 1.0f - matrix.kr - matrix.kb;
    // Limited range keeps luma in 16 to 235 and chroma in 16 to 240, hence 219 and 224 steps; luma
    // 235 becomes (235 - 16) * 255 / 219 = 255.
    const float lumaScale = matrix.fullRange ? 1.0f : 255.0f / 219.0f;
    const float lumaOffset = matrix.fullRange ? 0.0f : 16.0f;
    const float chromaScale = matrix.fullRange ? 1.0f : 255.0f / 224.0f;
    QImage image(target, QImage::Format_RGB32);
    for (int row = 0; row < target.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        const size_t base = size_t(row) * size_t(target.width());
        for (int x = 0; x < target.width(); ++x) {
            const float l = (luma[base + size_t(x)] - lumaOffset) * lumaScale;
            const float b = (blue[base + size_t(x)] - 128.0f) * chromaScale;
            const float r = (red[base + size_t(x)] - 128.0f) * chromaScale;
            // Green follows from luma being the weighted sum of red, green and blue, once the
            // other two are known.
            const float g = l - (2 * matrix.kr * (1 - matrix.kr) * r + 2 * matrix.kb * (1 - matrix.kb) * b) / kg;
            line[x] = qRgb(toByte(l + 2 * (1 - matrix.kr) * r), toByte(g), toByte(l + 2 * (1 - matrix.kb) * b));
        }
    }
    return image;
}
