#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

// One 8-bit sample plane as a decoder hands it out.
struct SamplePlane {
    const uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// How luma and colour difference map back to RGB (ITU-T H.273 matrix coefficients).
struct YCbCrMatrix {
    float kr = 0.299f;
    float kb = 0.114f;
    bool fullRange = true;

    // Only the matrices a photo is stored with; nothing for the rest, which the caller
    // leaves to the decoder's own conversion.
    static std::optional<YCbCrMatrix> of(int matrixCoefficients, bool fullRange);
};

// Reduces a picture while it is still in Y'CbCr and converts only the reduced samples:
// converting a phone photo at full size costs more than decoding it.
namespace YCbCrScaling {

// The planes averaged over each target pixel's area (chroma planes may be smaller than
// luma), then converted to opaque RGB.
QImage toRgb(const SamplePlane &y, const SamplePlane &cb, const SamplePlane &cr, const YCbCrMatrix &matrix,
             QSize target);

} // namespace YCbCrScaling
