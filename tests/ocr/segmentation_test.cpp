#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "ocr/prepare_steps.h"
#include "ocr/reference/segmentation.h"
#include "ocr/segment_spans.h"
#include "ocr/segmentation.h"
#include "synthetic_hud.h"

using ocr::GrayImage;

namespace {

// A 100-high white image; segmentation leaves its size unchanged, so columns are exact.
GrayImage strip(int width) {
    return GrayImage(width, 100, 255);
}

// Darkens `count` pixels (value `v`) at the top of columns [x0, x1).
void darken(GrayImage& img, int x0, int x1, int count, std::uint8_t v = 0) {
    for (int x = x0; x < x1; ++x) {
        for (int y = 0; y < count; ++y) {
            img.at(x, y) = v;
        }
    }
}

std::vector<int> widths(const std::vector<GrayImage>& segments) {
    std::vector<int> out;
    for (const auto& s : segments) {
        EXPECT_EQ(s.height, 100);
        out.push_back(s.width);
    }
    return out;
}

} // namespace

TEST(Segmentation, EmptyAndBlankImagesGiveNoSegments) {
    EXPECT_TRUE(ocr::segment_exp_image(strip(50)).empty());
    EXPECT_TRUE(ocr::segment_exp_image(GrayImage()).empty());
    EXPECT_TRUE(ocr::segment_exp_image(GrayImage(1, 1000, 0)).empty()); // scales to width 0
}

TEST(Segmentation, GapsHoldAtMostFourDarkPixels) {
    struct Case {
        int dark;
        std::uint8_t value;
        std::size_t segments;
    };
    for (const Case c : {Case{4, 0, 0}, Case{5, 0, 1}, Case{5, 127, 1}, Case{50, 128, 0}}) {
        GrayImage img = strip(30);
        darken(img, 10, 20, c.dark, c.value);
        EXPECT_EQ(ocr::segment_exp_image(img).size(), c.segments) << c.dark << " of " << int{c.value};
    }
}

TEST(Segmentation, MinimumWidthDropsNarrowRunsEndingAtAGap) {
    struct Case {
        int run;
        int min_width;
        std::size_t segments;
    };
    for (const Case c : {Case{9, 10, 0}, Case{9, 3, 1}, Case{2, 10, 0}, Case{2, 3, 0}, Case{10, 10, 1}}) {
        GrayImage img = strip(40);
        darken(img, 5, 5 + c.run, 50);
        EXPECT_EQ(ocr::segment_exp_image(img, c.min_width).size(), c.segments) << c.run << "/" << c.min_width;
    }
    // A run still open at the right edge is kept whatever its width.
    GrayImage edge = strip(20);
    darken(edge, 19, 20, 50);
    EXPECT_EQ(widths(ocr::segment_exp_image(edge)), std::vector<int>{1});
}

TEST(Segmentation, SegmentsComeLeftToRight) {
    GrayImage img = strip(100);
    darken(img, 5, 20, 60);  // 15 wide, tall
    darken(img, 40, 52, 30); // 12 wide, short
    const auto segments = ocr::segment_exp_image(img);
    ASSERT_EQ(widths(segments), (std::vector<int>{15, 12}));
    EXPECT_EQ(segments[0].at(0, 59), 0);
    EXPECT_EQ(segments[1].at(0, 59), 255);
}

TEST(Segmentation, WideRunsAreSplitAtTheirThinnestColumn) {
    // 75 stays whole, 76 is cut between 15 and 60.
    GrayImage img75 = strip(75);
    darken(img75, 0, 75, 50);
    EXPECT_EQ(widths(ocr::_split_wide_segment(img75)), std::vector<int>{75});
    GrayImage img76 = strip(76);
    darken(img76, 0, 76, 50);
    for (int y = 10; y < 50; ++y) {
        img76.at(50, y) = 255; // thinnest near column 50
    }
    const auto pieces = widths(ocr::_split_wide_segment(img76));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_GE(pieces[0], 15);
    EXPECT_LE(pieces[0], 60);
    // A flat profile is cut at the first searched column, w // 5, and again while too wide.
    GrayImage flat = strip(100);
    darken(flat, 0, 100, 50);
    EXPECT_EQ(widths(ocr::_split_wide_segment(flat)), (std::vector<int>{20, 16, 64}));
}

TEST(Segmentation, ThreeTouchingCharacters) {
    // 180 columns with two equally thin necks at 60 and 120: the leftmost wins the first cut,
    // and the 120-wide remainder is cut at its own neck.
    GrayImage img = strip(180);
    darken(img, 0, 180, 60);
    for (int neck : {60, 120}) {
        for (int x = neck - 3; x <= neck + 3; ++x) {
            for (int y = 10; y < 60; ++y) {
                img.at(x, y) = 255;
            }
        }
    }
    EXPECT_EQ(widths(ocr::segment_exp_image(img)), (std::vector<int>{60, 60, 60}));
}

TEST(Segmentation, HeightIsNormalisedWithTheQuotientFirst) {
    GrayImage img(145, 29, 255);
    for (int y = 0; y < 29; ++y) {
        img.at(70, y) = 0;
    }
    ocr::SegmentWork work;
    ocr::segment_spans(img, 10, work);
    EXPECT_EQ(work.normalized.width, 499);
    EXPECT_EQ(work.normalized.height, 100);
}

TEST(Segmentation, SplittingEndsForLowSegments) {
    // Below 5 columns the search margin is 0; the splitting must still end, with pieces that
    // cover the segment exactly, each narrow enough or a single column.
    struct Case {
        int width;
        int height;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{5, 1}, Case{6, 3}, Case{9, 5},
                         Case{10, 5}, Case{40, 1}, Case{77, 4}}) {
        const GrayImage seg(c.width, c.height, 0);
        int covered = 0;
        for (const GrayImage& piece : ocr::_split_wide_segment(seg)) {
            EXPECT_EQ(piece.height, c.height);
            EXPECT_TRUE(piece.width == 1 || 4 * piece.width <= 3 * c.height) << piece.width;
            covered += piece.width;
        }
        EXPECT_EQ(covered, c.width) << c.width << " x " << c.height;
    }
}

TEST(Segmentation, MatchesTheReferenceChain) {
    // Prepared HUD captures as the readers segment them (run images), and random blocks of black
    // (touching, some wider than the split width) with stray grays, at both minimum widths.
    struct Input {
        GrayImage img;
        std::optional<ocr::RunImage> runs;
    };
    std::vector<Input> inputs;
    ocr::PrepareWork prepare;
    for (int i = 0; i < 3; ++i) {
        ocr::RunImage exp;
        ocr::prepare_exp_runs(synthetic_hud::exp_capture("90817263[54.5%]", 0.4 * i, 60 + i), 40, prepare,
                              exp);
        inputs.push_back({exp.to_gray(), exp});
        ocr::RunImage level;
        ocr::prepare_level_runs(synthetic_hud::level_capture(std::to_string(38 + 70 * i), 70 + i), 40,
                                prepare, level);
        inputs.push_back({level.to_gray(), level});
    }
    std::mt19937 rng(21);
    for (int i = 0; i < 8; ++i) {
        Input blocks{GrayImage(200 + static_cast<int>(rng() % 900), 40 + static_cast<int>(rng() % 200), 255),
                     std::nullopt};
        for (int n = 0; n < 10; ++n) {
            const int x0 = static_cast<int>(rng() % blocks.img.width);
            const int w = 1 + static_cast<int>(rng() % 300);
            const int y0 = static_cast<int>(rng() % blocks.img.height);
            for (int y = y0; y < blocks.img.height; ++y) {
                for (int x = x0; x < std::min(blocks.img.width, x0 + w); ++x) {
                    blocks.img.at(x, y) = i % 2 == 0 ? 0 : static_cast<std::uint8_t>(rng() % 256);
                }
            }
        }
        if (i % 2 == 0) {
            blocks.runs = ocr::RunImage::from_gray(blocks.img);
        }
        inputs.push_back(std::move(blocks));
    }
    ocr::SegmentWork work;
    int with_dropped = 0;
    for (const Input& input : inputs) {
        for (int min_width : {ocr::_SEG_MIN_WIDTH, 3}) {
            SCOPED_TRACE(std::to_string(input.img.width) + " x " + std::to_string(input.img.height) +
                         ", min width " + std::to_string(min_width));
            const ocr::reference::Segmentation want = ocr::reference::segment(input.img, min_width);
            with_dropped += !want.dropped.empty();
            EXPECT_EQ(ocr::segment_spans(input.img, min_width, work), want.spans);
            EXPECT_TRUE(work.normalized.pixels == want.normalized.pixels);
            EXPECT_EQ(work.dropped, want.dropped);
            if (input.runs) {
                EXPECT_EQ(ocr::segment_spans(*input.runs, min_width, work), want.spans);
                EXPECT_TRUE(work.normalized.pixels == want.normalized.pixels);
                EXPECT_EQ(work.dropped, want.dropped);
            }
            EXPECT_EQ(ocr::segment_exp_image(input.img, min_width).size(), want.spans.size());
        }
    }
    EXPECT_GT(with_dropped, 0); // runs too narrow to be segments were met
}
