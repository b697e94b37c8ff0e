#pragma once

#include <cstdint>
#include <string>

#include "tracker/engine_state.h"

// What the cards and the OCR status line show, worked out from the engine's state alone.
namespace tracker {

// EXP per hour: from the baseline once it is at least 5 s old, otherwise across the buffer from the
// oldest sample not above the newest (which skips readings of a previous level); 0 when neither
// spans 5 s. Never negative.
double rolling_exp_hr(const EngineState& state);

// The texts of the four statistic cards for the EXP `exp` at the time `now`, with `exp_needed` the
// EXP the current level needs (0 or less when the table does not say).
struct CardTexts {
    std::string curexp;
    std::string gained;
    std::string session_time;
    std::string exph; // two lines: the rate and its share of the level per hour, or "--"
    std::string tnl;
};
CardTexts card_texts(const EngineState& state, std::int64_t exp, double now, long long exp_needed);

// The OCR status line: what keeps failing first, then unknown characters, the EXP and map texts,
// each cut; "(no read)" when there is nothing to say.
std::string ocr_status_line(const EngineState& state);

} // namespace tracker
