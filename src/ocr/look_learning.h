#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ocr/hud_text_reader.h"
#include "ocr/image.h"
#include "ocr/run_image.h"
#include "ocr/templates.h"

// Learning a look while tracking: which segments of a strip that the templates left unclear may be
// kept as a further look of a character without the template builder. Two witnesses that fail
// differently must agree on the character, and the value must be plausible by the reading before:
//
// - the independent reader (both of its reads, hud_text_reader.h), taking every segment alike
//   the one learned for the same character (reader_agreement.h). A segment unlike its twins may
//   be the same character: a look over the bar's fill is what learning is for;
// - the templates (templates_witness, reader_agreement.h): the nearest template's character (clear
//   or not), or, where no look of it explains the segment and the looks of exactly one other
//   character do, that character.
//   Where the set lacks any character of its kind, the templates may name the wrong one for a
//   segment of it (a "0" without a template lies nearest the "8"), and where it has no template of
//   the reader's character it cannot tell at all: then the reading before must also settle the
//   reading on its own (exactly one fill plausible, plausible_reading.h) to the same text. A
//   level-up that shows a digit never labelled is learned so.
//
// Learning never changes the reading the strip came from; it changes only what later reads match
// against.
namespace ocr {

// A strip as a read matched it against a template set.
struct MatchedStrip {
    SegmentLine line;                // the height-100 image and the columns of each segment
    std::vector<GrayImage> segments; // cut from it, left to right
    std::vector<Closest> matches;    // per segment: its nearest template and whether clearly so
    // Per run of ink too narrow to be a segment (it reads "?" where it lies): the index of the
    // segment after it, or the number of segments when none follows.
    std::vector<std::size_t> dropped_before;
};

// Segments a prepared image as the reader of `kind` does and matches every segment against `set`.
MatchedStrip match_strip(const RunImage& prepared, TemplateKind kind, const TemplateSet& set);
MatchedStrip match_strip(const GrayImage& prepared, TemplateKind kind, const TemplateSet& set);

// The segments the reading's value depends on (for the EXP, those before the first clear "[") that
// the templates did not read clearly.
std::vector<std::size_t> unclear_segments(const MatchedStrip& strip, TemplateKind kind);

// A segment to keep as a further look of `character`.
struct LookToLearn {
    std::size_t segment = 0;
    char character = '\0';
    bool operator==(const LookToLearn&) const = default;
};

// The unclear segments of `strip` (matched against `set`) that may be learned, left to right; a
// segment whose look an earlier one of the same character explains is not learned twice. Every "?"
// of the value must be filled by both witnesses, each segment it fills must be able to be a
// character (could_be_character), and the value they give must be plausible after `previous` (the
// committed EXP: plausible_exp; the level read before: plausible_level). Nothing without reads (no
// independent reader) or when any of it fails. Pure.
std::vector<LookToLearn> looks_to_learn(const MatchedStrip& strip, TemplateKind kind, const TemplateSet& set,
                                        const HudReads& reads, std::int64_t previous);

} // namespace ocr
