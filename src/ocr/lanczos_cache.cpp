#include "ocr/lanczos_cache.h"

#include <algorithm>

namespace ocr {
namespace {

// A poll uses a handful of sizes (the two prepared images, the segment widths), so a short
// list searched from the front with the newest entries first serves well.
constexpr std::size_t MAX_CACHED = 64;

} // namespace

const ResampleTaps& LanczosWork::taps(int in_size, int out_size) {
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].in_size == in_size && cache_[i].out_size == out_size) {
            std::rotate(cache_.begin(), cache_.begin() + static_cast<std::ptrdiff_t>(i),
                        cache_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *cache_.front().taps;
        }
    }
    if (cache_.size() == MAX_CACHED) {
        cache_.pop_back();
    }
    cache_.insert(
        cache_.begin(),
        CachedTaps{in_size, out_size, std::make_unique<const ResampleTaps>(lanczos_taps(in_size, out_size))});
    return *cache_.front().taps;
}

void LanczosWork::resize(const GrayImage& img, int width, int height, GrayImage& out) {
    const ResampleTaps& horizontal = taps(img.width, width);
    const ResampleTaps& vertical = taps(img.height, height);
    resample_gray(img, horizontal, vertical, out, work_);
}

void LanczosWork::resize(const RunImage& img, int width, int height, GrayImage& out) {
    const ResampleTaps& horizontal = taps(img.width(), width);
    const ResampleTaps& vertical = taps(img.height(), height);
    resample_runs(img, horizontal, vertical, out, work_);
}

} // namespace ocr
