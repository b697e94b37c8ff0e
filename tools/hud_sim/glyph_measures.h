#pragma once

#include <string>
#include <vector>

#include "ocr/image.h"

// Candidate measures of how far a segment lies from a template, for glyph_distances to compare:
// the matcher's mean absolute difference at 60 x 100, the same at the images' own widths, chamfer
// distances (the mean distance from each ink pixel of one image to the nearest ink pixel of the
// other, both ways) and Hausdorff distances (the largest such distance, or a quantile), stretched
// to 60 x 100 or at the own widths, each the best over small sideways shifts. Distances to ink
// are chessboard distances capped at 12 (6 for one chamfer).
namespace glyphs {

// In the order of ALL_MEASURES (CandidateTable keeps one distance list per measure by index).
enum class Measure {
    MadSized,
    MadOwn,
    ChamferSized,
    ChamferOwn,
    ChamferOwnUpDown,
    ChamferOwnCap6,
    HausdorffSized,
    HausdorffSizedShift1,
    HausdorffSizedNoShift,
    HausdorffOwn,
    Hausdorff95Sized,
};
inline constexpr Measure ALL_MEASURES[] = {Measure::MadSized,
                                           Measure::MadOwn,
                                           Measure::ChamferSized,
                                           Measure::ChamferOwn,
                                           Measure::ChamferOwnUpDown,
                                           Measure::ChamferOwnCap6,
                                           Measure::HausdorffSized,
                                           Measure::HausdorffSizedShift1,
                                           Measure::HausdorffSizedNoShift,
                                           Measure::HausdorffOwn,
                                           Measure::Hausdorff95Sized};
std::string measure_name(Measure m);

// A segment or a template (100 pixels high) with what the measures need of it.
class Look {
public:
    explicit Look(const ocr::GrayImage& own);
    const ocr::GrayImage& own() const { return own_; }
    const ocr::GrayImage& sized() const { return sized_; }

    // Chessboard distance to the nearest ink pixel (below 128), capped at `cap`, of the own-width
    // or 60 x 100 image, at (x, y) of its coordinates (anywhere: beyond the image it only grows).
    struct Field {
        int width = 0;
        int height = 0;
        int pad = 0;
        int cap = 0;
        std::vector<unsigned char> distance; // (width + 2 pad) x (height + 2 pad)
        std::vector<std::pair<int, int>> ink;
        int at(int x, int y) const;
    };
    const Field& field(bool sized, int cap) const;

private:
    ocr::GrayImage own_;
    ocr::GrayImage sized_;
    Field own12_, own6_, sized12_;
};

double distance(Measure m, const Look& segment, const Look& templ);

} // namespace glyphs
