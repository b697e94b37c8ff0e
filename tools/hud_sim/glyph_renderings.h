#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QSize>
#include <QStringList>

#include "ocr/image.h"

// The HUD captures glyph_distances measures: drawn here with other fonts, or taken from the
// screen while the simulator (the Linux build, or the Windows build under Wine) shows them.
namespace glyphs {

// One capture of the EXP box ("1234[56.78%]", what the HUD prints) or of the level box ("57").
struct Capture {
    ocr::RgbImage image;
    std::string text;
    // Where each character's ink lies, columns of the capture (left, right excluded), when the
    // drawing knows it; a segment is labelled with the character it lies on. Without them, the
    // segments are labelled in order when there are as many as characters.
    std::vector<std::pair<double, double>> ink;
    bool ink_exact = false; // drawn here, so the ink lies exactly there
    // The EXP the same simulator showed a second before, for settling a reading with it.
    std::optional<std::int64_t> previous_exp;
};

// The value a capture shows: its digits up to the EXP's "[".
std::int64_t shown_value(const Capture& c);

// The captures of one way of drawing the HUD. The builder captures are the ones templates are
// cut from (one builder run: the first segment of each character); the later ones are read.
struct Rendering {
    std::string name;
    std::vector<Capture> exp_builder;
    std::vector<Capture> exp_later;
    std::vector<Capture> level_builder;
    std::vector<Capture> level_later;
};

// The client sizes measured, 1280x720 to 3840x2160.
std::vector<QSize> client_sizes();

// The HUD drawn with QPainter into an image, as the simulator draws it, with the fonts of this
// machine (anti-aliased and not) in each size; `per_size` later captures of each box.
std::vector<Rendering> font_renderings(const std::vector<QSize>& sizes, int per_size);

// Starts `command` (a simulator and the arguments before its own) once per HUD state at each
// size, captures its EXP and level boxes from the screen (the program's own capture) and
// labels them with what its state file says it shows. Needs a display as large as the largest
// size. `label` names the renderings ("simulator qt"). Starts that fail are reported on standard
// error and left out.
std::vector<Rendering> simulator_renderings(const std::string& label, const QStringList& command,
                                            const std::vector<QSize>& sizes, int per_size);

} // namespace glyphs
