#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ocr/enlarge_threshold.h"
#include "ocr/image_ops.h"
#include "ocr/lanczos_cache.h"
#include "ocr/reference/image_steps.h"
#include "ocr/reference/lanczos.h"
#include "ocr/run_image.h"

using ocr::GrayImage;
using ocr::RgbImage;

namespace {

GrayImage gray(int w, int h, std::vector<std::uint8_t> px) {
    GrayImage img(w, h);
    img.pixels = std::move(px);
    return img;
}

RgbImage random_rgb(int w, int h, std::mt19937& rng) {
    RgbImage img;
    img.width = w;
    img.height = h;
    std::uniform_int_distribution<int> v(0, 255);
    for (int i = 0; i < w * h * 3; ++i) {
        img.pixels.push_back(static_cast<std::uint8_t>(v(rng)));
    }
    return img;
}

// Blocks of black on white, as a prepared image looks, with some rows repeated.
GrayImage blocky(int w, int h, std::mt19937& rng) {
    GrayImage img(w, h, 255);
    for (int n = 0; n < 12; ++n) {
        const int x0 = static_cast<int>(rng() % w);
        const int y0 = static_cast<int>(rng() % h);
        const int x1 = std::min(w, x0 + 1 + static_cast<int>(rng() % 40));
        const int y1 = std::min(h, y0 + 1 + static_cast<int>(rng() % 60));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0 + (y - y0) / 4; x < std::min(w, x1 + (y - y0) / 4); ++x) {
                img.at(x, y) = 0;
            }
        }
    }
    return img;
}

// The public operations and the reference chain's: the hand-worked cases pin both, so the
// oracle of the exactness tests is checked against the definitions too.
struct Ops {
    const char* name;
    RgbImage (*enlarge)(const RgbImage&, int);
    GrayImage (*contrast)(const GrayImage&, double);
    GrayImage (*max_filter)(const GrayImage&);
    GrayImage (*border)(const GrayImage&, int);
    GrayImage (*crop)(const GrayImage&, int, int, int, int);
    GrayImage (*invert)(const GrayImage&);
    GrayImage (*lanczos)(const GrayImage&, int, int);
};
const Ops BOTH[] = {
    {"public", ocr::enlarge_bilinear, ocr::enhance_contrast, ocr::max_filter_3x3, ocr::add_white_border,
     ocr::crop, ocr::invert, ocr::resize_lanczos},
    {"reference", ocr::reference::enlarge_bilinear, ocr::reference::enhance_contrast,
     ocr::reference::max_filter_3x3, ocr::reference::add_white_border, ocr::reference::crop,
     ocr::reference::invert, ocr::reference::resize_lanczos},
};

} // namespace

TEST(ImageOps, LumaRoundsHalvesUp) {
    EXPECT_EQ(ocr::luma(255, 255, 255), 255);
    EXPECT_EQ(ocr::luma(0, 0, 0), 0);
    EXPECT_EQ(ocr::luma(1, 0, 0), 0);         // 0.299
    EXPECT_EQ(ocr::luma(2, 0, 0), 1);         // 0.598
    EXPECT_EQ(ocr::luma(0, 0, 5), 1);         // 0.570
    EXPECT_EQ(ocr::luma(0, 0, 4), 0);         // 0.456
    EXPECT_EQ(ocr::luma(0, 1, 0), 1);         // 0.587
    EXPECT_EQ(ocr::luma(100, 150, 200), 141); // 29.9 + 88.05 + 22.8 = 140.75
    EXPECT_EQ(ocr::luma(10, 0, 0), 3);        // 2.99
    EXPECT_EQ(ocr::luma(0, 0, 250), 29);      // exactly 28.5
}

TEST(ImageOps, BilinearEnlargementOfTwoPixels) {
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        // Source 0 and 80 side by side, x2: samples at -0.25 (edge), 0.25, 0.75, 1.25 (edge).
        RgbImage img;
        img.width = 2;
        img.height = 1;
        img.pixels = {0, 0, 0, 80, 80, 80};
        const RgbImage big = op.enlarge(img, 2);
        ASSERT_EQ(big.width, 4);
        ASSERT_EQ(big.height, 2);
        const int expected[] = {0, 20, 60, 80};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(big.at(x, y)[0], expected[x]) << x << "," << y;
            }
        }
        // x3 of 0 and 9: samples at -1/3 (edge), 0, 1/3, 2/3, 1, 4/3 (edge); 3 is exact, 6 exact.
        img.pixels = {0, 0, 0, 9, 9, 9};
        const RgbImage three = op.enlarge(img, 3);
        const int expected3[] = {0, 0, 3, 6, 9, 9};
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(three.at(x, 0)[1], expected3[x]) << x;
        }
        // x4 of 0 and 2: 1/8 of the way gives 0.25 -> 0, 3/8 gives 0.75 -> 1, 5/8 -> 1.25 -> 1, 7/8 -> 2.
        img.pixels = {0, 0, 0, 2, 2, 2};
        const RgbImage four = op.enlarge(img, 4);
        const int expected4[] = {0, 0, 0, 1, 1, 2, 2, 2};
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(four.at(x, 0)[2], expected4[x]) << x;
        }
    }
}

TEST(ImageOps, BilinearRoundsEachPassHalvesUp) {
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        // x2 of a 2 x 2 source: the horizontal pass gives 1/4 and 3/4 blends, rounded, then the
        // vertical pass blends those. Column 1 of row 0: 0.75 * 0 + 0.25 * 2 = 0.5 -> 1.
        RgbImage img;
        img.width = 2;
        img.height = 2;
        img.pixels = {0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0};
        const RgbImage big = op.enlarge(img, 2);
        EXPECT_EQ(big.at(1, 0)[0], 1); // pure row 0 (edge repeat vertically)
        // Row 1 samples 0.25 between the rows: 0.75 * 1 + 0.25 * 0 = 0.75 -> 1.
        EXPECT_EQ(big.at(1, 1)[0], 1);
        // Row 2 samples 0.75: 0.25 * 1 = 0.25 -> 0.
        EXPECT_EQ(big.at(1, 2)[0], 0);
    }
}

TEST(ImageOps, FusedEnlargementMatchesTheReferenceSteps) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + static_cast<int>(rng() % 9);
        const int h = 1 + static_cast<int>(rng() % 6);
        const int scale = round % 5 == 0 ? 40 : 1 + static_cast<int>(rng() % 12);
        const int threshold = static_cast<int>(rng() % 256);
        RgbImage img = random_rgb(w, h, rng);
        if (round % 3 == 0) {
            // Mostly flat areas, as on a HUD, so that whole cells fall on one side.
            for (auto& v : img.pixels) {
                v = v < 128 ? 20 : 230;
            }
        } else if (round % 3 == 1) {
            // Light text on a dark ground with a little noise per channel: across an edge the
            // channels mostly rise or fall together, beside it they may pull apart.
            for (std::size_t i = 0; i < img.pixels.size(); i += 3) {
                const int base = img.pixels[i] < 100 ? 40 : (img.pixels[i] < 180 ? 150 : 235);
                for (int c = 0; c < 3; ++c) {
                    img.pixels[i + c] = static_cast<std::uint8_t>(base + static_cast<int>(rng() % 7) - 3);
                }
            }
        }
        namespace ref = ocr::reference;
        const GrayImage want =
            ref::threshold_above_to_black(ref::to_gray(ref::enlarge_bilinear(img, scale)), threshold);
        ocr::EnlargedThreshold fused;
        fused.reset(img, scale, threshold);
        ocr::RunImage runs;
        fused.write_runs(runs);
        ASSERT_EQ(runs.width(), want.width);
        ASSERT_EQ(runs.height(), want.height);
        const GrayImage got = runs.to_gray();
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                ASSERT_EQ(got.at(x, y), want.at(x, y)) << "round " << round << " at " << x << "," << y;
            }
            // Neighbouring rows are shared exactly when they are equal.
            if (y > 0) {
                ASSERT_EQ(runs.repeats_row_above(y),
                          std::equal(want.row(y), want.row(y) + want.width, want.row(y - 1)))
                    << "round " << round << " row " << y;
            }
        }
    }
}

TEST(ImageOps, ContrastAroundTheRoundedMean) {
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        // Mean of 10 and 21 is 15.5, rounded up to 16: 16 + 2 * (10 - 16) = 4, 16 + 2 * 5 = 26.
        const GrayImage out = op.contrast(gray(2, 1, {10, 21}), 2.0);
        EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{4, 26}));
        // Clipped at both ends.
        EXPECT_EQ(op.contrast(gray(2, 1, {0, 255}), 5.0).pixels, (std::vector<std::uint8_t>{0, 255}));
    }
}

TEST(ImageOps, MaxFilterCountsOnlyNeighboursInside) {
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        // A 3 x 3 black square in white loses its outer ring; a black pixel at the corner vanishes.
        GrayImage img(5, 5, 255);
        for (int y = 1; y < 4; ++y) {
            for (int x = 1; x < 4; ++x) {
                img.at(x, y) = 0;
            }
        }
        GrayImage out = op.max_filter(img);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(out.at(x, y), (x == 2 && y == 2) ? 0 : 255) << x << "," << y;
            }
        }
        const GrayImage edge = op.max_filter(gray(3, 1, {0, 0, 7}));
        EXPECT_EQ(edge.pixels, (std::vector<std::uint8_t>{0, 7, 7}));
        EXPECT_EQ(op.max_filter(gray(1, 1, {9})).pixels, std::vector<std::uint8_t>{9});
    }
}

TEST(ImageOps, BorderCropAndInvert) {
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        const GrayImage img = gray(2, 1, {0, 100});
        const GrayImage framed = op.border(img, 2);
        EXPECT_EQ(framed.width, 6);
        EXPECT_EQ(framed.height, 5);
        EXPECT_EQ(framed.at(2, 2), 0);
        EXPECT_EQ(framed.at(3, 2), 100);
        EXPECT_EQ(framed.at(0, 0), 255);
        EXPECT_EQ(op.crop(framed, 2, 2, 4, 3).pixels, img.pixels);
        EXPECT_EQ(op.invert(img).pixels, (std::vector<std::uint8_t>{255, 155}));
    }
    EXPECT_THROW(ocr::crop(GrayImage(6, 5), 0, 0, 7, 1), std::out_of_range);
}

TEST(ImageOps, LanczosKeepsFlatImagesAndSize) {
    GrayImage ramp(9, 4);
    for (std::size_t i = 0; i < ramp.pixels.size(); ++i) {
        ramp.pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        const GrayImage small = op.lanczos(GrayImage(40, 30, 77), 7, 100);
        EXPECT_EQ(small.width, 7);
        EXPECT_EQ(small.height, 100);
        for (auto v : small.pixels) {
            EXPECT_EQ(v, 77);
        }
        // The same size gives the image back.
        EXPECT_EQ(op.lanczos(ramp, 9, 4).pixels, ramp.pixels);
    }
    EXPECT_THROW(ocr::resize_lanczos(ramp, 0, 4), std::invalid_argument);
    EXPECT_THROW(ocr::resize_lanczos(GrayImage(), 3, 4), std::invalid_argument);
}

TEST(ImageOps, LanczosHalfOfAnEdgeRoundsUp) {
    for (const Ops& op : BOTH) {
        SCOPED_TRACE(op.name);
        // Two pixels 0 | 255 shrunk to one: the kernel is symmetric about the edge, so the value is
        // exactly 127.5 and rounds up to 128.
        EXPECT_EQ(op.lanczos(gray(2, 1, {0, 255}), 1, 1).pixels[0], 128);
    }
}

TEST(ImageOps, NearestNeighbour) {
    const GrayImage img = gray(2, 1, {10, 20});
    EXPECT_EQ(ocr::resize_nearest(img, 4, 2).pixels,
              (std::vector<std::uint8_t>{10, 10, 20, 20, 10, 10, 20, 20}));
    EXPECT_EQ(ocr::resize_nearest(gray(3, 1, {1, 2, 3}), 1, 1).pixels[0], 2);
}

TEST(ImageOps, LanczosShortcutsMatchTheReferenceSums) {
    // Copied flat windows, white-run sums and flat column blocks against every sum in full, on
    // two-valued images (as prepared), two-valued with stray grays, and noise; shrinking as
    // segmentation does and growing as template matching may.
    std::mt19937 rng(5);
    for (int round = 0; round < 36; ++round) {
        const int w = 1 + static_cast<int>(rng() % 400);
        const int h = 1 + static_cast<int>(rng() % 300);
        GrayImage img = blocky(w, h, rng);
        if (round % 3 == 1) {
            for (int n = 0; n < 20; ++n) {
                img.pixels[rng() % img.pixels.size()] = static_cast<std::uint8_t>(rng() % 256);
            }
        } else if (round % 3 == 2 && round % 2 == 0) {
            for (auto& p : img.pixels) {
                p = static_cast<std::uint8_t>(rng() % 256);
            }
        }
        const int out_h = round % 4 == 0 ? 1 + static_cast<int>(rng() % 150) : 100;
        const int out_w = round % 4 == 1 ? 60 : std::max(1, static_cast<int>(w * (100.0 / h)));
        const GrayImage want = ocr::reference::resize_lanczos(img, out_w, out_h);
        std::vector<GrayImage> results{ocr::resize_lanczos(img, out_w, out_h)};
        ocr::LanczosWork work;
        results.emplace_back();
        work.resize(img, out_w, out_h, results.back());
        // A two-valued image also through its runs, as the prepared images go.
        if (std::all_of(img.pixels.begin(), img.pixels.end(),
                        [](std::uint8_t v) { return v == 0 || v == 255; })) {
            results.emplace_back();
            work.resize(ocr::RunImage::from_gray(img), out_w, out_h, results.back());
        }
        for (const GrayImage& got : results) {
            ASSERT_EQ(got.width, out_w);
            ASSERT_EQ(got.height, out_h);
            for (int y = 0; y < out_h; ++y) {
                for (int x = 0; x < out_w; ++x) {
                    ASSERT_EQ(got.at(x, y), want.at(x, y))
                        << "round " << round << ", " << w << "x" << h << " -> " << out_w << "x" << out_h
                        << " at " << x << "," << y;
                }
            }
        }
    }
}
