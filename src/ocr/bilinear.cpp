/*
 * Turns an axis length and an enlargement factor into source positions and blend weights, clamping
 * both ends to the edge pixel.
 */
#include "ocr/bilinear.h"

namespace ocr {

AxisSamples bilinear_samples(int size, int scale) {
    AxisSamples s;
    const int n = size * scale;
    const int two_s = 2 * scale;
    s.index.resize(n);
    s.frac.resize(n);
    for (int x = 0; x < n; ++x) {
        const int num = 2 * x + 1 - scale; // t * 2s
        // Size 3, scale 2: x = 2 gives num 3, index 0, frac 3; x = 5 gives index 2, the last, so
        // frac becomes 0.
        int index = num >= 0 ? num / two_s : -1;
        int frac = num - index * two_s;
        if (index < 0) {
            index = 0;
            frac = 0;
        } else if (index >= size - 1) {
            index = size - 1;
            frac = 0;
        }
        s.index[x] = index;
        s.frac[x] = frac;
    }
    return s;
}

} // namespace ocr
