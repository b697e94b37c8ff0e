#pragma once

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
#include "ocr/lanczos_cache.h"

// Character templates: where their files live, the two process-wide sets, and matching.
namespace ocr {

// Width x height every template and every matched segment is brought to.
inline constexpr int _MATCH_WIDTH = 60;
inline constexpr int _MATCH_HEIGHT = 100;

// When a segment is "unknown" rather than the character of its nearest template. A score is 255 x
// the share of differing pixels (prepared images are two-valued). The nearest template is taken
// only when its score is at most UNKNOWN_RATIO times the second nearest's and at most
// UNKNOWN_SCORE; otherwise the segment reads "?". A ratio and not a fixed limit, because how far
// apart two digits lie depends on the HUD's size and font far more than how close two captures of
// one digit lie: tools/hud_sim/glyph_distances scores the simulator's HUD from 1280x720 to
// 2560x1440 and six other fonts with every digit's own template present and left out. With the
// simulator's font no known character was refused and none was read as another, with or without
// its template; over all fonts 8 % of the EXP characters were refused (they are then offered to the
// builder) and under 1 % were read as another when their template was missing, against 6 % for the
// best fixed limit. The cap keeps a set of one or two templates from taking anything.
// Where the EXP bar's fill ends inside the number, a digit over the fill comes out thicker than the
// same digit beside it, sometimes further from its own template than from another digit's (worst
// 103 against 12): with one template a character, the simulator's font then has 21 % of such
// characters refused and 0.5 % read wrongly when a template is missing, and no ratio or limit does
// better on both.
inline constexpr double UNKNOWN_RATIO = 0.5;
inline constexpr double UNKNOWN_SCORE = 40.0;
// The level's set holds only the digits seen so far, often two or three, so the ratio rarely
// guards it: a "0" read against "1" and "9" alone was 38 from the "9" and 101 from the "1" on the
// simulator at 1760x990. Its limit lies below the nearest two different level digits come on the
// simulator's font at any size (25.8) and above the farthest a digit lies from its own template
// there (18.3); over all fonts it refuses 24 of 534 known level digits, against 19 at 40.
inline constexpr double UNKNOWN_LEVEL_SCORE = 25.0;
// Two unknown segments at most this far apart are kept once, as one shape.
inline constexpr double SAME_SHAPE_SCORE = 20.0;

// A character and its 60 x 100 template, in load order; a character's further looks follow its
// first.
struct TemplateSet {
    std::vector<std::pair<std::string, GrayImage>> entries;

    bool contains(std::string_view character) const;
    // Distinct characters (a character may have several templates).
    std::size_t characters() const;
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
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
void load_templates();
// Like load_templates, but both sets come from `dir` only (holding "exp" and "level").
void load_templates_from(const std::filesystem::path& dir);

// The current sets (never null; empty before the first load).
std::shared_ptr<const TemplateSet> _digit_templates();
std::shared_ptr<const TemplateSet> _level_templates();
// Counts the loads; a read may reuse an earlier result only while this is unchanged.
std::uint64_t template_generation();

// The characters of `kind` that the current set lacks, in load order ("" when complete).
std::string missing_templates(TemplateKind kind);

// The template file names of `kind` that are missing from the current set, in load order
// (for example "4.png", "bracket_open.png").
std::vector<std::string> missing_template_files(TemplateKind kind);

// The nearest template of a segment and the score of the nearest template of another character
// (+infinity when there is none); the earlier template wins a tie.
struct Closest {
    std::string character = "?";
    double score = std::numeric_limits<double>::infinity();
    double second = std::numeric_limits<double>::infinity();
};
// Scratch of matching, kept by the caller from one segment to the next.
struct MatchWork {
    LanczosWork lanczos;
    GrayImage resized;
};
Closest _closest_template(const GrayImage& seg, const TemplateSet& templates, MatchWork& work);
Closest _closest_template(const GrayImage& seg, const TemplateSet& templates);

// UNKNOWN_SCORE for the EXP, UNKNOWN_LEVEL_SCORE for the level.
double unknown_score(TemplateKind kind);

// The character whose template differs least from `seg` (mean absolute difference over 60 x 100
// after Lanczos resizing) and that score. A segment that is not clearly nearer one template than
// every other character's (UNKNOWN_RATIO, and at most `limit`) is not guessed: it gives ("?", its
// best score). An empty set or an empty segment gives ("?", +infinity).
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates,
                                             double limit = UNKNOWN_SCORE);
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates, double limit,
                                             MatchWork& work);
// Against the current EXP set.
std::pair<std::string, double> match_segment(const GrayImage& seg);

} // namespace ocr
