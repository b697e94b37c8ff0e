#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ocr/image.h"
#include "ocr/segment_spans.h"
#include "ocr/tesseract_runner.h"

// A reader of the HUD's characters that does not depend on the templates: Tesseract restricted to
// the characters the HUD shows, on one line, with the place of every character it recognised. The
// template builder proposes its characters to the player with it.
namespace ocr {

inline constexpr std::string_view HUD_CHARACTERS = "0123456789[].%";

// The options of a HUD read: a single line, the engine's default mode, only `characters` (some of
// HUD_CHARACTERS), and one box per character instead of the text.
std::vector<std::string> hud_text_options(std::string_view characters = HUD_CHARACTERS);

// One character Tesseract recognised and the columns [left, right) its box covers.
struct TextBox {
    char character = '\0';
    int left = 0;
    int right = 0;
    bool operator==(const TextBox&) const = default;
};

// The boxes of Tesseract's box output ("{char} {left} {bottom} {right} {top} {page}" a line),
// moved left by `x_offset` columns, left to right. Lines that do not have that form, and
// characters other than HUD_CHARACTERS, are left out. Pure.
std::vector<TextBox> parse_text_boxes(std::string_view box_text, int x_offset);

// What the reader says of one segment.
struct SegmentProposal {
    enum Kind { None, Character, NotCharacter };
    Kind kind = None;
    char character = '\0'; // for Character
    bool operator==(const SegmentProposal&) const = default;
};

// Puts the boxes onto the segments (`spans` of the same image, left to right). A segment holding
// exactly one box, which no other segment shares, is that character. A segment that holds parts of
// two or more boxes ("1." cut as one piece) or that is one of the pieces of a box cut in two (half
// a "0") is no character. A segment no box touches gets no proposal: Tesseract saw nothing there.
// Pure.
std::vector<SegmentProposal> proposals_from_boxes(const std::vector<TextBox>& boxes,
                                                  const std::vector<Span>& spans);

// Tesseract on a line of HUD text (`line`: black on white, as segmentation normalises it),
// proposing one of `characters` or "no character" for each of `spans`. The rows that hold ink are
// read twice, 24 and 50 pixels high (Tesseract reads small text best, and its mistakes on a
// blocky font change with the size far more than its right reads do), and both reads come back,
// each with one proposal per span; a caller takes only what both say. On the simulator's HUD from
// 1280x720 to 3840x2160 (35 EXP strips, 20 levels) one read took 7 to 12 of 406 EXP characters
// for others. Each run is ended after `time_limit`. Throws TesseractMissing when it cannot be
// started, TesseractTimeout when it ran past the limit or the runs were ended, TesseractError when
// it failed, and std::runtime_error when the temporary image cannot be written.
using HudReads = std::vector<std::vector<SegmentProposal>>;
HudReads read_hud_segments(const std::filesystem::path& executable, const GrayImage& line,
                           const std::vector<Span>& spans, std::string_view characters = HUD_CHARACTERS,
                           std::chrono::milliseconds time_limit = TESSERACT_TIME_LIMIT);

// The segments side by side on white, `gap` columns apart and with `gap` columns before the first,
// and where each one lies: a line for read_hud_segments made of segments that were cut from
// different images (the characters kept while tracking).
struct SegmentLine {
    GrayImage image;
    std::vector<Span> spans;
};
SegmentLine line_of_segments(const std::vector<GrayImage>& segments, int gap);

} // namespace ocr
