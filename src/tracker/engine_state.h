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
    // A reading far below the last accepted one (the EXP of a new level, or a misread), held until
    // the very next reading confirms it.
    std::optional<std::int64_t> _pending_drop;
    // The level was read since start-up and since the last level-up the tracker only inferred, so
    // `character_level` is what the screen showed; until then a level read is a correction.
    bool _level_known = false;
    // After a level-up that was read, the new level's baseline and session wait for its EXP (the
    // drop), for at most this many more readings; 0 when not waiting.
    int _level_up_wait = 0;
    // The level was counted up from a drop of the EXP and has not been read since.
    bool _level_inferred = false;
    // A level above the inferred one was read: a level-up when the EXP drops within this many more
    // readings, else the inferred level was short and this one corrects the open session's.
    int _correction_wait = 0;
    int _level_before_read = 0;
    std::string last_exp_raw;
    // The baseline of the gain and of the rate shown; a level-up clears the EXP half.
    std::optional<double> session_start_time;
    std::optional<std::int64_t> session_start_exp;
    std::string current_map;
    std::string last_map_raw;
    std::optional<MapSession> active_session;
    // When the open session was last written to the session journal (the tracker's clock), and
    // whether writing it fails (said once).
    std::optional<double> _journal_written_at;
    bool _journal_failing = false;
    // The game window's client area that the regions were last placed from.
    std::optional<ClientRect> _tracked_rect;
    std::set<ReadProblem> read_problems;
    // An unknown-character episode is under way in the EXP / level read.
    bool _unknown_in_exp = false;
    bool _unknown_in_level = false;
    // When the history last said so (the tracker's clock). A character that stays unreadable
    // comes back after every read that happens not to show it; saying it each time would fill
    // the panel every few seconds.
    std::optional<double> _unknown_exp_said_at;
    std::optional<double> _unknown_level_said_at;
};

} // namespace tracker
