#include "ocr/lanczos_cache.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ocr {
namespace {

struct CachedTaps {
    int in_size;
    int out_size;
    std::shared_ptr<const ResampleTaps> taps;
};

// A poll uses a handful of sizes (the two prepared images, the segment widths), so a short
// list searched from the front with the newest entries first serves well.
constexpr std::size_t MAX_CACHED = 64;

std::shared_ptr<const ResampleTaps> cached_taps(int in_size, int out_size) {
    thread_local std::vector<CachedTaps> cache;
    for (std::size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].in_size == in_size && cache[i].out_size == out_size) {
            if (i > 0) {
                std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                            cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            }
            return cache.front().taps;
        }
    }
    if (cache.size() == MAX_CACHED) {
        cache.pop_back();
    }
    cache.insert(
        cache.begin(),
        CachedTaps{in_size, out_size, std::make_shared<const ResampleTaps>(lanczos_taps(in_size, out_size))});
    return cache.front().taps;
}

} // namespace

void resize_lanczos_into(const GrayImage& img, int width, int height, GrayImage& out,
                         const std::vector<std::uint8_t>* facts) {
    thread_local ResampleWork work;
    const auto horizontal = cached_taps(img.width, width);
    const auto vertical = cached_taps(img.height, height);
    resample_gray(img, *horizontal, *vertical, out, work, facts);
}

} // namespace ocr
