#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/region.h"

// How large each capture region may be. A region larger than what it frames can ever be (dragged
// over half the screen, or typed into the configuration file) costs a read seconds and gigabytes,
// since the readers enlarge every capture many times over; it is refused instead.
namespace config {

// A region refused before anything is captured or allocated for it: larger than what it frames can
// be. what() says which region, how large it is and what to do (region_too_large's text).
class RegionTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RegionSizeLimit {
    int max_width;
    int max_height;
};

// The largest region of each key, in physical pixels. Each is about twice, in each direction, what
// its text takes on a 3840 x 2160 game client (the EXP number 456 x 31, the level 173 x 85, the map
// name about 630 x 20), so an 8K client's auto-detected regions still fit, and a read of the largest
// region stays within some 60 MB and 0.15 s.
RegionSizeLimit region_size_limit(RegionKey key);
// The largest of them in each direction: no capture of any region is larger than this.
RegionSizeLimit largest_region_size();

// What a region frames: "EXP number", "level number", "map name".
std::string_view region_text(RegionKey key);

bool region_fits(const Region& region, const RegionSizeLimit& limit);

// When `region` is too large for what it frames: why, and what to do, for the window to show; for example
// "the EXP region is 1920x1080 pixels, larger than the 960x64 an EXP number takes; set it again with
// ⚙ > Reset Regions > Auto-detect (or Set EXP Region)". Nothing when it fits.
std::optional<std::string> region_too_large(RegionKey key, const Region& region);

} // namespace config
