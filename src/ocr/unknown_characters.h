#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ocr/image.h"
#include "ocr/templates.h"

// Characters seen while tracking that no template matches: kept beside the templates, one file per
// distinct shape, until the template builder labels them.
namespace ocr {

// "templates/unknown" of the writable directory.
std::filesystem::path unknown_dir();

// One kept segment: "{exp|level}_{n}.png" and its image as the matcher saw it (100 pixels high).
struct UnknownSegment {
    TemplateKind kind = TemplateKind::Exp;
    std::filesystem::path file;
    GrayImage image;
};

// Keeps `segment` in `dir` as "exp_{n}.png" or "level_{n}.png" (n one above the highest number in
// use) unless a kept segment of the same kind lies within the kind's unknown score of it (the
// rule that tells characters apart when reading). The file is written
// atomically. Returns true when a new file was written. Never throws: a failure is logged and
// nothing is kept.
bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment, const std::filesystem::path& dir);
bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment);

// The kept segments of `dir`, EXP ones first, each kind by number. Files that cannot be read are
// left out. Nothing when the folder does not exist.
std::vector<UnknownSegment> list_unknown_segments(const std::filesystem::path& dir);
std::vector<UnknownSegment> list_unknown_segments();

// Counts of kept segments by kind, without reading the images.
struct UnknownCounts {
    int exp = 0;
    int level = 0;
    int total() const { return exp + level; }
};
UnknownCounts count_unknown_segments(const std::filesystem::path& dir);
UnknownCounts count_unknown_segments();

} // namespace ocr
