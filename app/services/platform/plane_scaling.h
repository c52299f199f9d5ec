#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

// One 8-bit sample plane as a decoder hands it out.
struct SamplePlane {
    const uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Pictures a decoder hands out as separate red, green and blue planes are reduced and
// interleaved in one pass: asking the decoder for interleaved pixels costs it a
// conversion of the full-size picture first.
namespace PlaneScaling {

// Each target pixel the average of the source area it covers (the target is never
// larger than the planes); an opaque RGB888 image, null when a plane is missing.
QImage toRgb(const SamplePlane &red, const SamplePlane &green, const SamplePlane &blue, QSize target);

} // namespace PlaneScaling
