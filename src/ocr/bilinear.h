#pragma once

#include <cstdint>
#include <vector>

// Sampling positions of the bilinear enlargement by an integer factor s. Output position X
// samples the source at t = (X + 0.5) / s - 0.5 = (2X + 1 - s) / (2s): between source index
// `index` and the next one, `frac` / (2s) of the way. Samples beyond the outermost pixel centres
// take the edge pixel (frac 0). Integer arithmetic keeps every result exact.
namespace ocr {

struct AxisSamples {
    std::vector<int> index;
    std::vector<int> frac; // 0 .. 2s - 1
};

AxisSamples bilinear_samples(int size, int scale);

// (a * (2s - frac) + b * frac) / (2s), rounded halves up.
inline std::uint8_t bilinear_mix(std::uint8_t a, std::uint8_t b, int frac, int scale) {
    const int two_s = 2 * scale;
    return static_cast<std::uint8_t>((a * (two_s - frac) + b * frac + scale) / two_s);
}

} // namespace ocr
