#include "tracker/map_watch.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tracker {
namespace {

// Screen captures are exact, so a change of this much is a drawn change, not noise.
constexpr int SHADE_STEP = 24;
// Below this distance from the background shade a pixel counts as background.
constexpr int INK_DISTANCE = 48;

std::size_t changed_pixel_limit(std::size_t pixels) {
    return std::max<std::size_t>(4, pixels / 500);
}

int luma(const std::uint8_t* px) {
    return (px[0] * 299 + px[1] * 587 + px[2] * 114) / 1000;
}

} // namespace

bool same_picture(const ocr::RgbImage& a, const ocr::RgbImage& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        return false;
    }
    const std::size_t limit = changed_pixel_limit(a.pixels.size() / 3);
    std::size_t changed = 0;
    const std::uint8_t* pa = a.pixels.data();
    const std::uint8_t* pb = b.pixels.data();
    for (std::size_t i = 0; i + 2 < a.pixels.size(); i += 3) {
        if (std::abs(pa[i] - pb[i]) > SHADE_STEP || std::abs(pa[i + 1] - pb[i + 1]) > SHADE_STEP ||
            std::abs(pa[i + 2] - pb[i + 2]) > SHADE_STEP) {
            if (++changed >= limit) {
                return false;
            }
        }
    }
    return true;
}

bool blank_picture(const ocr::RgbImage& image) {
    const std::size_t pixels = image.pixels.size() / 3;
    if (pixels == 0) {
        return true;
    }
    std::array<std::size_t, 256> histogram{};
    for (std::size_t i = 0; i < pixels; ++i) {
        ++histogram[static_cast<std::size_t>(luma(image.pixels.data() + i * 3))];
    }
    int background =
        static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    std::size_t ink = 0;
    for (int shade = 0; shade < 256; ++shade) {
        if (std::abs(shade - background) > INK_DISTANCE) {
            ink += histogram[static_cast<std::size_t>(shade)];
        }
    }
    return ink < changed_pixel_limit(pixels);
}

bool MapWatch::observe(const ocr::RgbImage& capture, double now) {
    if (baseline_ && same_picture(capture, *baseline_)) {
        // Back to the picture of the last read (a short loading screen, a passing marker).
        _forget_candidate();
        return false;
    }
    if (!candidate_ || !same_picture(capture, *candidate_)) {
        candidate_ = capture;
        ++picture_;
        still_since_ = now;
        reads_ = 0;
        done_ = false;
        return false;
    }
    if (reading_ || done_ || now - still_since_ < MAP_SETTLE_SEC) {
        return false;
    }
    if (blank_picture(*candidate_)) {
        // A loading screen or a fade's end: nothing to read, and the old map stays.
        done_ = true;
        return false;
    }
    ++reads_;
    done_ = reads_ >= MAP_READS_PER_PICTURE;
    reading_ = true;
    read_picture_ = picture_;
    return true;
}

void MapWatch::_forget_candidate() {
    if (candidate_) {
        candidate_.reset();
        ++picture_;
    }
}

std::optional<std::string> MapWatch::read_done(const std::string& name, bool matched, double now) {
    reading_ = false;
    if (read_picture_ != picture_) {
        return std::nullopt; // the picture changed while it was read: the next one is read instead
    }
    if (name.empty()) {
        done_ = true;
        return std::nullopt;
    }
    if (!matched && name != unconfirmed_) {
        unconfirmed_ = name;
        // Read once more after the picture stayed still for another settle time.
        still_since_ = now;
        return std::nullopt;
    }
    unconfirmed_.clear();
    if (candidate_) {
        baseline_ = std::move(candidate_);
        candidate_.reset();
    }
    return name;
}

void MapWatch::read_failed() {
    reading_ = false;
    if (read_picture_ == picture_) {
        done_ = true;
    }
}

} // namespace tracker
