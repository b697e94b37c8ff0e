#pragma once

#include <string>
#include <vector>

#include "glyph_measures.h"
#include "glyph_renderings.h"

// The segments of a rendering with the characters they show, and how candidate rules for "is this
// clearly that character?" fare on them.
namespace glyphs {

struct Labelled {
    std::string character;
    ocr::GrayImage segment;
};

// The segments of one box of one rendering. Captures whose segments do not line up one to one
// with their characters (a piece split off, two characters in one) are only counted: the reader
// must refuse them, which the readings measure.
struct BoxSegments {
    std::vector<Labelled> templates; // the first segment of each character in the builder captures
    std::vector<Labelled> builder;   // every segment of the builder captures, in order
    std::vector<Labelled> later;     // every segment of the later captures, up to the "["
    int misaligned = 0;
};
BoxSegments box_segments(const Rendering& r, bool level);

// The segments of one capture labelled with their characters (up to and including the "[" for
// the EXP), or nothing when they do not line up with the text.
// `whole_strip`: the EXP's segments after the "[" too, as the builder shows them, up to the first
// that does not line up with its character.
std::optional<std::vector<Labelled>> labelled_segments(const Capture& c, bool level,
                                                       bool whole_strip = false);

// A candidate rule: the character is the nearest template's by the matcher's score; it is taken
// when, by `measure`, its nearest look is at most `ratio` times as far as the nearest look of
// another character and at most `limit` away.
struct Rule {
    Measure measure;
    double ratio; // below 0: a tolerance rule
    double limit;
    Measure limit_measure; // the measure `limit` applies to
    // Tolerance rules: another character within the tolerance still lets the nearest be taken
    // when the nearest's matcher score is at most this share of that character's (0: never).
    double tie_ratio = 0;
    // Tolerance rules: the character is the one whose looks alone lie within the tolerance, even
    // where the matcher's nearest template is another's (not the program's rule: it keeps the
    // nearest template's character).
    bool only_explaining = false;
};

struct Tally {
    int known = 0;            // segments whose character has a template
    int refused = 0;          // of those, read as "?"
    int wrong = 0;            // of those, read as another character
    int wrong_missing = 0;    // read as another character with their own character's templates left out
    double same_max = 0;      // the farthest a segment lay from its own character
    double other_min = 1e300; // the nearest a segment came to another character
};

// Every measure's distances of every later segment to every template, then the tallies of rules.
class CandidateTable {
public:
    void add(const BoxSegments& box, bool level);
    Tally tally(const Rule& rule, bool level) const;
    // For every later segment of a known character: its distance to its own character and to the
    // nearest other character, by `m`.
    std::vector<std::pair<double, double>> own_and_other(Measure m, bool level) const;

private:
    struct Scored {
        std::string character;
        std::vector<std::string> templates;          // their characters, in load order
        std::vector<std::vector<double>> by_measure; // [measure][template]
    };
    std::vector<Scored> exp_, level_;
};

} // namespace glyphs
