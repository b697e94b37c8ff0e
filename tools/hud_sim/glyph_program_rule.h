#pragma once

#include <string>

#include "glyph_renderings.h"
#include "ocr/templates.h"

// What the program's own matching (ocr::match_segment) does on one box of one rendering: after
// one builder run, and after learning a further look of each character it refused.
namespace glyphs {

struct CharacterCounts {
    int known = 0;         // segments of a character that has a template
    int refused = 0;       // read as "?"
    int wrong = 0;         // read as another character
    int wrong_missing = 0; // read as another character with the character's own templates left out
    int missing = 0;       // segments tried with their character's templates left out
    int plain_right = 0;   // of the known, the nearest template is the character's (the plain rule)
};

struct ValueCounts {
    int readings = 0;
    int right = 0;
    int refused = 0;
    int wrong = 0;
    int wrong_missing = 0; // values read wrong with one of their characters' templates left out
    int settled = 0;       // refused readings settled by the reading before (consecutive captures)
    int settled_wrong = 0;
};

struct BoxOutcome {
    int misaligned = 0;      // captures whose segments do not line up with their characters
    int labelled = 0;        // looks cut by the builder run
    int labelled_unread = 0; // of those, not read again as their character
    CharacterCounts builder; // after one builder run
    CharacterCounts learned; // after a further look of each refused character was added
    ValueCounts values;      // the readings, after one builder run
    ValueCounts learned_values;
};

BoxOutcome program_outcome(const Rendering& r, bool level);

// `set` with every look of `character` left out, as for a character the player never labelled.
ocr::TemplateSet without(const ocr::TemplateSet& set, const std::string& character);

} // namespace glyphs
