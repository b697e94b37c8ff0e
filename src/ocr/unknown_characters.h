#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ocr/image.h"
#include "ocr/templates.h"

// Characters seen while tracking that no template matches clearly: kept beside the templates,
// one file per distinct shape and at most UNKNOWN_CAP of each kind, until the template builder
// labels them.
namespace ocr {

// Kept segments of one kind, at most. A new shape beyond it takes the place of the one met again
// least often since the program started (of those, the oldest file).
inline constexpr int UNKNOWN_CAP = 12;
// A segment with more of its pixels dark than this share is a block, not a character (the
// blackest character measured, a "[", has 0.57).
inline constexpr double UNKNOWN_MAX_DARK = 0.8;

// "templates/unknown" of the writable directory.
std::filesystem::path unknown_dir();

// One kept segment: "{exp|level}_{n}.png" and its image as the matcher saw it (100 pixels high).
struct UnknownSegment {
    TemplateKind kind = TemplateKind::Exp;
    std::filesystem::path file;
    GrayImage image;
};

// False for a segment that cannot be a character: wider than it is high, narrower than the
// segmentation's minimum width for `kind` (only a piece cut off by the capture's right edge is),
// or nearly all dark.
bool could_be_character(TemplateKind kind, const GrayImage& segment);

// Keeps `segment` in `dir` as "exp_{n}.png" or "level_{n}.png" (n the lowest number not in use)
// unless it cannot be a character or a kept segment of the same kind explains it (the rule that
// tells characters apart when reading). The kept shapes are read from the folder once and again
// only when the folder or the templates changed. The file is written atomically. Returns true
// when a new file was written. Never throws: a failure is logged and nothing is kept.
bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment, const std::filesystem::path& dir);
bool keep_unknown_segment(TemplateKind kind, const GrayImage& segment);

// Removes from `dir` the kept segments of `kind` that `set` reads clearly now (a look of their
// character was learned since), and returns how many went. Never throws: a file that cannot be
// read or removed stays.
int forget_unknown_segments_read_by(TemplateKind kind, const TemplateSet& set,
                                    const std::filesystem::path& dir);
int forget_unknown_segments_read_by(TemplateKind kind, const TemplateSet& set);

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
