/*
 * Checks the size limits for the EXP, level and map regions through region_too_large, where
 * nullopt means the region fits and a text is the message for the user. One test walks a table of
 * limits and probes both sides of each edge; the other pins sizes that must stay accepted and the
 * overall maximum from largest_region_size. The tests share no state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/region_limits.h"

namespace {

using config::Region;
using config::RegionKey;

// The largest region of each key fits; one pixel more in either direction says why and what to do.
TEST(RegionLimits, LargestOfEachRegionFitsAndOneMoreIsRefused) {
    struct Case {
        RegionKey key;
        int width;
        int height;
        const char* wider;
    };
    const Case cases[] = {
        {RegionKey::EXP, 960, 64,
         "the EXP region is 961x64 pixels, larger than the 960x64 an EXP number takes; set it again with "
         "\u2699 > Reset Regions > Auto-detect (or Set EXP Region)"},
        {RegionKey::LEVEL, 384, 192,
         "the LVL region is 385x192 pixels, larger than the 384x192 a level number takes; set it again with "
         "\u2699 > Reset Regions > Auto-detect (or Set LVL Region)"},
        {RegionKey::MAP, 960, 128,
         "the map region is 961x128 pixels, larger than the 960x128 a map name takes; drag it again over the "
         "map name alone with SET MAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(config::region_key_name(c.key));
        // The limit itself still fits. The offset 5,5 shows that size counts and not the far edge:
        // 5 + 960 = 965 would already exceed 960.
        EXPECT_EQ(config::region_too_large(c.key, Region{5, 5, c.width, c.height}), std::nullopt);
        EXPECT_EQ(config::region_too_large(c.key, Region{5, 5, c.width + 1, c.height}), c.wider);
        EXPECT_NE(config::region_too_large(c.key, Region{5, 5, c.width, c.height + 1}), std::nullopt);
    }
}

// What auto-detection places on a 3840 x 2160 and a 7680 x 4320 client fits.
TEST(RegionLimits, AutoDetectedRegionsOfLargeClientsFit) {
    EXPECT_EQ(config::region_too_large(RegionKey::EXP, Region{0, 0, 456, 31}), std::nullopt);
    EXPECT_EQ(config::region_too_large(RegionKey::LEVEL, Region{0, 0, 173, 85}), std::nullopt);
    // Close to the edge: 63 of the 64 pixels of height an EXP region may have.
    EXPECT_EQ(config::region_too_large(RegionKey::EXP, Region{0, 0, 913, 63}), std::nullopt);
    EXPECT_EQ(config::region_too_large(RegionKey::LEVEL, Region{0, 0, 347, 171}), std::nullopt);
    const config::RegionSizeLimit largest = config::largest_region_size();
    // Each maximum is taken on its own: 960 comes from the EXP and map limits, 192 from the level
    // limit. No single key accepts 960x192.
    EXPECT_EQ(largest.max_width, 960);
    EXPECT_EQ(largest.max_height, 192);
}

} // namespace
