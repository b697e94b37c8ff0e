/*
 * Keeps one constant table per mode and hands out references to them, which stay valid for the
 * whole run.
 */
#include "make_templates/modes.h"

namespace make_templates {

namespace {

// The values are matched to ModeInfo's fields by position, so swapping two strings would still
// compile.
constexpr ModeInfo EXP_MODE{
    "exp",
    "debug_images/exp_preprocessed.png",
    "templates/exp",
    10,
    "EXP templates",
    "Step 1 of 2 \u2014 EXP templates",
    "0123456789[].%",
    "0-9 [ ] . %: save as that character  |  X: no character  |  Enter: accept all proposals\n"
    "Space: skip  |  Backspace: back  |  Del, then a key: remove a template  |  Esc: quit",
};

constexpr ModeInfo LEVEL_MODE{
    "level",
    "debug_images/level_preprocessed.png",
    "templates/level",
    3,
    "Level templates",
    "Step 2 of 2 \u2014 Level templates",
    "0123456789",
    "0-9: save as that digit  |  X: no character  |  Enter: accept all proposals\n"
    "Space: skip  |  Backspace: back  |  Del, then a key: remove a template  |  Esc: quit",
};

} // namespace

// Every value other than Exp gets the level table.
const ModeInfo& mode_info(Mode mode) {
    return mode == Mode::Exp ? EXP_MODE : LEVEL_MODE;
}

} // namespace make_templates
