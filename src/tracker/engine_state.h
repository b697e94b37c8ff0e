#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>

#include "tracker/read_problem.h"
#include "tracker/session.h"

namespace tracker {

// A client rectangle of the game window in screen pixels.
struct ClientRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ClientRect&) const = default;
};

// What the tracking engine knows between two readings. Only the engine changes it, on the UI
// thread; the window and the tests read it through TrackerEngine::state().
struct EngineState {
    // The newest accepted readings, at most TrackerEngine::MAX_SAMPLES.
    std::deque<Sample> samples;
    std::optional<std::int64_t> current_exp;
    // A first reading or a jump, held until the next reading confirms it.
    std::optional<std::int64_t> _pending_exp;
    std::string last_exp_raw;
    // The baseline of the gain and of the rate shown; a level-up clears the EXP half.
    std::optional<double> session_start_time;
    std::optional<std::int64_t> session_start_exp;
    std::string current_map;
    std::string last_map_raw;
    std::optional<MapSession> active_session;
    // The game window's client area that the regions were last placed from.
    std::optional<ClientRect> _tracked_rect;
    std::set<ReadProblem> read_problems;
    // An unknown-character episode is under way in the EXP / level read.
    bool _unknown_in_exp = false;
    bool _unknown_in_level = false;
};

} // namespace tracker
