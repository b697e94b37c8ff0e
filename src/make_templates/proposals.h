#pragma once

#include <vector>

#include "ocr/hud_text_reader.h"
#include "ocr/image.h"
#include "ocr/reader_agreement.h"
#include "ocr/templates.h"

// What the builder proposes for each segment, for the player to confirm or correct.
namespace make_templates {

struct Proposal {
    enum Kind { None, Character, NotCharacter };
    // Where it comes from: the templates read it clearly, the player marked the piece before, it
    // is a solid block, or the independent reader read it.
    enum Source { Nobody, Templates, Remembered, Block, Reader };
    Kind kind = None;
    char character = '\0'; // for Character
    Source source = Nobody;
    bool operator==(const Proposal&) const = default;
};

// A segment with a larger share of dark pixels is a block, not a character: the darkest HUD
// character, a "[" or a bold "8", stays far below it.
inline constexpr double BLOCK_DARK_SHARE = 0.8;

// What is known of `segment` without the reader, against `known` (the mode's templates and the
// pieces remembered as no character, ocr::add_not_characters) with the reading rule of `kind`: a
// remembered piece, a block, a character the templates read clearly, or nothing.
Proposal known_proposal(const ocr::GrayImage& segment, const ocr::TemplateSet& known, ocr::TemplateKind kind);

// Fills the proposals still open with what the reader said (`reads`: each read's proposals, one
// per segment), and drops a templates' proposal that every read contradicts (a set of a few
// templates reads a "3" as its "8"). A segment takes what every read says of it. A character is taken only
// when it also fits what else is known: `known` has no template of it or its nearest template is of it, and
// the strip agrees with itself (ocr::strip_agrees). Where they disagree, the
// reader is wrong about one of them, and the player is asked. On the simulator's HUD from 1280x720
// to 3840x2160 (35 EXP strips) this took 156 of the 168 characters up to the "[" with none wrong;
// of the whole strips one proposal was wrong (a "0" at 1280x720 that every read, at every size,
// takes for a "6"), which the player sees in the preview before pressing Enter.
void add_reader_proposals(std::vector<Proposal>& proposals, const ocr::HudReads& reads,
                          const std::vector<ocr::GrayImage>& segments, const ocr::TemplateSet& known);

} // namespace make_templates
