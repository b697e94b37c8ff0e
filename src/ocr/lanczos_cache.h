#pragma once

#include <memory>
#include <vector>

#include "ocr/image.h"
#include "ocr/resample.h"
#include "ocr/run_image.h"

namespace ocr {

// Lanczos resizing with the weights of recent sizes kept (computing them costs more than the
// resizing itself for the sizes a poll uses) and the scratch reused. The caller keeps one per
// thread of work, from one call to the next.
class LanczosWork {
public:
    // The result of resize_lanczos. `img` must not be empty; width and height are at least 1.
    void resize(const GrayImage& img, int width, int height, GrayImage& out);
    // The same for the gray image of a run image.
    void resize(const RunImage& img, int width, int height, GrayImage& out);

private:
    const ResampleTaps& taps(int in_size, int out_size);

    struct CachedTaps {
        int in_size;
        int out_size;
        std::unique_ptr<const ResampleTaps> taps;
    };
    std::vector<CachedTaps> cache_; // newest first
    ResampleWork work_;
};

} // namespace ocr
