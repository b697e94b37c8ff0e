#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ocr/image.h"
#include "ocr/ink_distances.h"
#include "ocr/ink_shape.h"
#include "ocr/lanczos_cache.h"

// Character templates: where their files live, the two process-wide sets, and matching.
namespace ocr {

// Width x height every template and every matched segment is brought to.
inline constexpr int _MATCH_WIDTH = 60;
inline constexpr int _MATCH_HEIGHT = 100;

// A character and its 60 x 100 template, in load order; a character's further looks follow its
// first.
class TemplateSet {
public:
    struct Entry {
        std::string character;
        GrayImage image;         // 60 x 100
        InkShape shape;          // of `image`, grown by CLEAR_TOLERANCE: made once, when the entry is added
        InkShape complete_shape; // the same grown by COMPLETE_TOLERANCE
        InkDistances distances;  // of `image`, for the chamfer distance in a complete set
        // `image` with its strokes one pixel bolder and one pixel thinner (the 3 x 3 minimum and
        // maximum). The bar's fill behind a small glyph makes its strokes bolder or thinner than
        // where the look was cut, which is enough to make another character's look nearer by the
        // score; these variants count for finding the nearest template, never for explaining a
        // segment, so what is clear stays decided by the looks themselves.
        std::array<GrayImage, 2> stroke_variants;
    };

    TemplateSet() = default;
    // `alphabet`: the characters of the set's kind, for telling when every one has a template.
    explicit TemplateSet(std::string_view alphabet) : alphabet_(alphabet) {}

    // Adds a template of `character` and its stroke variants; `sized` must be 60 x 100
    // (std::invalid_argument otherwise).
    void add(std::string character, GrayImage sized);
    const std::vector<Entry>& entries() const { return entries_; }

    bool contains(std::string_view character) const;
    // Distinct characters (a character may have several templates).
    std::size_t characters() const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Every character of the alphabet has a template, so none of them can be missing (a set made
    // without an alphabet never is).
    bool complete() const { return complete_; }

private:
    std::vector<Entry> entries_;
    std::string alphabet_;
    bool complete_ = false;
};

enum class TemplateKind { Exp, Level };

// The characters a set is loaded with, in load order: "0123456789[" and "0123456789".
std::string_view template_characters(TemplateKind kind);
// "exp" or "level".
std::string_view template_subdir(TemplateKind kind);
// The file stem of a character: the digit itself, "bracket_open" for "[", "bracket_close" for "]",
// "period" for ".", "percent" for "%"; nothing for any other character.
std::optional<std::string> template_stem(char character);
// "{stem}.png", or nothing for a character without a stem.
std::optional<std::string> template_file_name(char character);
// A character can look different on screen where the EXP bar's fill lies behind it; each further
// look labelled in the builder is kept as "{stem}-{n}.png", n from 2 to TEMPLATE_LOOKS, and
// counts as that character too.
inline constexpr int TEMPLATE_LOOKS = 9;
// The file of look n: "{stem}.png" for the first, "{stem}-{n}.png" for n from 2; nothing for a
// character without a stem or n outside 1..TEMPLATE_LOOKS.
std::optional<std::string> template_look_file_name(char character, int n);

// The file for `subpath` (such as "exp/bracket_open.png"): below "templates" of the writable
// directory first, else below "templates" of the resource directory, else nothing.
std::optional<std::filesystem::path> _find_template(std::string_view subpath);

// Refills both sets from the template files, file by file as _find_template finds them. A file
// that cannot be decoded is left out with a WARNING line naming it. The new sets replace the old
// ones at once, so a reader on another thread sees either the old or the new set, never a mix.
// Loads on different threads run one after another. Any thread.
void load_templates();
// Like load_templates, but both sets come from `dir` only (holding "exp" and "level").
void load_templates_from(const std::filesystem::path& dir);

// The current sets (never null; empty before the first load).
std::shared_ptr<const TemplateSet> _digit_templates();
std::shared_ptr<const TemplateSet> _level_templates();
// The current set of `kind`: _digit_templates() or _level_templates().
std::shared_ptr<const TemplateSet> current_templates(TemplateKind kind);
// Counts the loads; a read may reuse an earlier result only while this is unchanged.
std::uint64_t template_generation();

// The characters of `kind` that the current set lacks, in load order ("" when complete).
std::string missing_templates(TemplateKind kind);

// The template file names of `kind` that are missing from the current set, in load order
// (for example "4.png", "bracket_open.png").
std::vector<std::string> missing_template_files(TemplateKind kind);

// A look of another character may explain a segment too where two characters differ by less than
// the tolerance (in a small font); the nearest character is then still clear when its explaining
// look is at least this many times nearer by the score. So a look that was labelled always reads
// again as its character: its score is 0.
inline constexpr int CLEAR_NEARER = 2;

// In a set where every character has a template, the tolerance within which a look of the
// nearest character must explain a segment that the chamfer distance alone makes clear (see
// Closest). It keeps out what is no single character: two touching glyphs taken as one segment
// lie near some look on average but far from it somewhere. It is one pixel of the smallest HUD:
// at 1280x720 the strip is about 10 pixels high and is matched at 100 rows, and the rasteriser
// gives or takes the pixel at a stroke's end with the glyph's sub-pixel place (a "5" whose tail
// is a pixel shorter than where its look was cut lies 8 rows from it). tools/hud_sim/
// glyph_distances measured it: from 8 to 13, the most an ink shape can be grown by, the same
// characters read and none wrong on any rendering, touching glyphs included, after one builder
// run or after learning.
inline constexpr int COMPLETE_TOLERANCE = 10;

// COMPLETE_TOLERANCE across, in the segment's own pixels. The tolerance counts rows of the match
// size, about pixels of the prepared strip (which is about as high). The stretch to 60 columns
// makes one pixel of a narrow segment many columns, so one pixel more or less of a "[" or a "1"
// (anti-aliasing gives and takes it with the glyph's sub-pixel place) moved its edge beyond the
// tolerance. Sideways, the tolerance is therefore COMPLETE_TOLERANCE times the columns per row
// that the stretch gives a segment `width` x `height` pixels: at least COMPLETE_TOLERANCE, so a
// wide segment such as two touching glyphs is held as tightly as before, and at most
// COMPLETE_ACROSS_MOST, what an ink shape can be grown by.
inline constexpr int COMPLETE_ACROSS_MOST = InkShape::INK_OFFSET - CLEAR_SHIFT;
static_assert(COMPLETE_ACROSS_MOST >= COMPLETE_TOLERANCE);
int complete_tolerance_across(int width, int height);

// The template of `set` nearest to a segment by the mean absolute difference over 60 x 100, a
// look's stroke variants counting as templates of its character (on a tie the earlier template,
// and a look before a variant), and whether it is clearly that character: one of the character's
// looks explains the segment (ink_shape.h), and a look of another character that explains it too
// lies at least CLEAR_NEARER times as far. In a complete set it is also clear when a look of the
// character explains it within COMPLETE_TOLERANCE (complete_tolerance_across sideways) and every
// look of another character lies at least CLEAR_NEARER times as far by the chamfer distance
// (ink_distances.h) as its nearest look.
struct Closest {
    std::string character = "?";
    double score = std::numeric_limits<double>::infinity();
    bool clear = false;
    // The characters with a look that explains the segment, each once, in load order (learning
    // while tracking asks which; reading does not).
    std::string explaining;
};
// Scratch of matching, kept by the caller from one segment to the next.
struct MatchWork {
    LanczosWork lanczos;
    GrayImage resized;
};
// `tolerance` is CLEAR_TOLERANCE unless a caller asks for another (the looks are then grown anew).
Closest _closest_template(const GrayImage& seg, const TemplateSet& templates, MatchWork& work,
                          double tolerance = CLEAR_TOLERANCE);
Closest _closest_template(const GrayImage& seg, const TemplateSet& templates);

// The tolerance of the clear-match rule, in pixels at 60 x 100: CLEAR_TOLERANCE for both kinds
// (the same rule tells EXP characters and level digits apart).
double unknown_score(TemplateKind kind);

// The character whose template differs least from `seg` (mean absolute difference over 60 x 100
// after Lanczos resizing) and that score. A segment that is not clearly that character (no look
// of it explains the segment within `tolerance`, or a look of another character explains it
// nearly as well) is not guessed: it gives ("?", the nearest template's score). An empty set or
// an empty segment gives ("?", +infinity). `tolerance` may be 0..13.
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double tolerance = CLEAR_TOLERANCE);
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double tolerance, MatchWork& work);
// Against the current EXP set.
std::pair<std::string, double> match_segment(const GrayImage& seg);

} // namespace ocr
