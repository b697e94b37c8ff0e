/*
 * Checks that the EXP and level regions scale from the client rectangle by fixed ratios and are
 * cut to whole pixels.
 */
#include <gtest/gtest.h>

#include "tracker/region_ratios.h"
#include "tracker/tracker_engine.h"

namespace {

using config::Region;
using tracker::ClientRect;
using tracker::derive_region;

// The origin is added after the cut. With x = -1920 and a width of 100 the scaled offset is about
// 49.3, cut to 49, which gives -1871; cutting the sum -1870.7 instead would give -1870.
TEST(RegionRatios, DerivesBothRegionsByTruncation) {
    struct Case {
        ClientRect rect;
        Region exp;
        Region level;
    };
    for (const Case& c : {
             Case{{0, 0, 1920, 1080}, {946, 1037, 228, 15}, {66, 1032, 86, 42}},
             Case{{0, 0, 2560, 1440}, {1262, 1383, 304, 21}, {88, 1376, 115, 57}},
             Case{{100, 50, 1366, 768}, {773, 788, 162, 11}, {147, 784, 61, 30}},
             Case{{0, 0, 100, 100}, {49, 96, 11, 1}, {3, 95, 4, 3}},
             Case{{-1920, -5, 100, 100}, {-1871, 91, 11, 1}, {-1917, 90, 4, 3}},
         }) {
        EXPECT_EQ(derive_region(c.rect, tracker::EXP_RATIOS), c.exp) << c.rect.width << "x" << c.rect.height;
        EXPECT_EQ(derive_region(c.rect, tracker::LEVEL_RATIOS), c.level)
            << c.rect.width << "x" << c.rect.height;
    }
}

TEST(RegionRatios, DoublePrecisionProductIsTruncatedNotRounded) {
    // 2500 x 0.0452 is 112.99999999999999 in double precision.
    EXPECT_EQ(derive_region({0, 0, 2500, 1000}, tracker::LEVEL_RATIOS).width, 112);
}

} // namespace
