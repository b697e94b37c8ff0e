#pragma once

#include <cstddef>
#include <vector>

#include "ocr/hud_text_reader.h"
#include "ocr/image.h"
#include "ocr/templates.h"

// What the independent reader's reads of a strip say together, and whether the strip agrees with
// them: the part of the reader's word that the template builder and learning while tracking both
// take.
namespace ocr {

// Two segments of one strip at most this far apart (the matcher's score) look alike. Captures of
// one character in one strip of the simulator's HUD lie at most 8.2 apart from 1280x720 to
// 3840x2160, two different characters at least 13.7 (an "8" and a "3" at 1366x768). Either way
// of erring only refuses more: a character over the bar's fill unlike its twin beside it, or two
// small characters too alike, lose the reader's word.
inline constexpr double ALIKE_SCORE = 10.0;

// What every read says of each of the first `count` segments; a segment the reads differ on gets
// no proposal. Empty when there is no read or a read holds fewer proposals (it is not a reading of
// these segments).
std::vector<SegmentProposal> agreed_proposals(const HudReads& reads, std::size_t count);

// Whether every read takes each segment alike segment `i` (ALIKE_SCORE) for `c` too: where one
// of them is read as another character, the reader is wrong about one of them.
bool alike_segments_agree(const HudReads& reads, const std::vector<GrayImage>& segments, std::size_t i,
                          char c);

// Whether the strip agrees with itself about segment `i` being `c`: alike_segments_agree, and no
// read takes a segment unlike it for `c` either. Stricter: a character over the bar's fill unlike
// its twin beside it fails it.
bool strip_agrees(const HudReads& reads, const std::vector<GrayImage>& segments, std::size_t i, char c);

// Whether the templates let the reader take `segment` for `c`: `set` has no template of `c` (it
// cannot tell), or its nearest template (_closest_template, clear or not) is of `c`.
bool templates_allow(const TemplateSet& set, const GrayImage& segment, char c);

// What the templates say of a segment they left unclear, as learning while tracking takes it: the
// nearest template's character, except where no look of it explains the segment and the looks of
// exactly one other character do: then that character. A small "8" over the bar's fill may lie
// nearest the "3" by the score and be explained by the "8" alone. (Reading still takes the nearest
// template's character.) "?" for a segment no template was compared with.
char templates_witness(const Closest& match);

} // namespace ocr
