#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ocr/image.h"

// Character templates: where their files live, the two process-wide sets, and matching.
namespace ocr {

// Width x height every template and every matched segment is brought to.
inline constexpr int _MATCH_WIDTH = 60;
inline constexpr int _MATCH_HEIGHT = 100;

// The largest score at which a segment still counts as the character of its nearest template;
// above it a segment is not guessed and reads "?". A score is 255 x the share of differing pixels
// (prepared images are two-valued). Figures from tools/hud_sim/glyph_distances (the simulator's
// HUD from 1280x720 to 2560x1440, and six other fonts) and from the anti-aliased test HUD:
// - EXP, simulator's font: one character scored at most 9.9 against its own template; another
//   character's template scored at least 19.9 from 1600x900 up (12.3 at 1366x768). The
//   anti-aliased test HUD needs more than 11 for its own characters.
// - Level: one character scored up to 38.6 against its own template (simulator at 1280x720; 38.1
//   for the squeezed last digit of the test HUD's "1234"); another character's template scored at
//   least 44.3 at 1280x720, 38.8 in the test HUD (a "0" against the "9"), but only 25.8 from
//   1600x900 up. Refusing known characters would stop tracking outright, so the limit sits just
//   above the worst own score: at the larger HUD sizes a level digit without a template can still
//   be read as a near one.
inline constexpr double UNKNOWN_SCORE_EXP = 18.0;
inline constexpr double UNKNOWN_SCORE_LEVEL = 38.7;

// A character and its 60 x 100 template, in load order.
struct TemplateSet {
    std::vector<std::pair<std::string, GrayImage>> entries;
    double unknown_score = UNKNOWN_SCORE_EXP; // UNKNOWN_SCORE_LEVEL for the level set

    bool contains(std::string_view character) const;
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

// The character whose template differs least from `seg` (mean absolute difference over 60 x 100
// after Lanczos resizing) and that score; the earlier template wins a tie. A segment that scores
// above the set's unknown_score against every template is not guessed: it gives ("?", its best score). An
// empty set or an empty segment gives ("?", +infinity).
std::pair<std::string, double> match_segment(const GrayImage& seg, const TemplateSet& templates);
// Against the current EXP set.
std::pair<std::string, double> match_segment(const GrayImage& seg);

} // namespace ocr
