// Acceptance of poll results, level changes and the end of map sessions.
#include <cstdlib>

#include "base/logging.h"
#include "config/levels.h"
#include "tracker/format.h"
#include "tracker/session_log.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr std::uint64_t LARGE_JUMP = 5'000'000;
constexpr std::uint64_t CONFIRM_WINDOW = 2'000'000;

} // namespace

void TrackerEngine::_handle_poll_result(double now, std::optional<int> level_val,
                                        std::optional<std::int64_t> exp_val, const std::string& exp_raw) {
    if (level_val && *level_val != settings_.character_level()) {
        _on_level_changed(*level_val);
    }
    state_.last_exp_raw = exp_raw;

    if (exp_val) {
        long long max_exp = deps_.exp_for_level(settings_.character_level());
        // A table without a positive entry for the level cannot judge readings; skip the check
        // rather than discard everything.
        if (max_exp > 0 && *exp_val > max_exp) {
            state_.last_exp_raw = "(ignored:" + std::to_string(*exp_val) + ") " + exp_raw;
            _last_committed_exp = std::nullopt;
            state_._pending_exp.reset();
            exp_val.reset();
        }
    }
    if (!exp_val) {
        return;
    }

    bool large_jump =
        !state_.samples.empty() && exp_distance(*exp_val, state_.samples.back().exp) >= LARGE_JUMP;
    if (state_.samples.empty() || large_jump) {
        if (!state_._pending_exp || exp_distance(*exp_val, *state_._pending_exp) > CONFIRM_WINDOW) {
            state_._pending_exp = exp_val;
            return;
        }
        state_._pending_exp.reset();
    }

    state_.samples.push_back({now, *exp_val});
    if (state_.samples.size() > MAX_SAMPLES) {
        state_.samples.pop_front();
    }
    state_.current_exp = exp_val;
    _last_committed_exp = exp_val;

    if (!state_.session_start_exp) {
        state_.session_start_time = now;
        state_.session_start_exp = exp_val;
    }

    if (state_.active_session) {
        state_.active_session->add_sample(now, *exp_val);
    } else if (running_) {
        _start_session(state_.current_map.empty() ? "Unknown" : state_.current_map, now, *exp_val);
    }
}

void TrackerEngine::_note_unknown_reads(const UnknownReads& reads) {
    struct Kind {
        bool seen;
        bool read;
        bool& episode;
        const char* line;
    };
    for (Kind kind : {Kind{reads.exp, reads.exp_read, state_._unknown_in_exp,
                           "EXP read met a character no template matches \u2014 reading not used. Label it "
                           "with \u2699 > Rebuild Templates."},
                      Kind{reads.level, reads.level_read, state_._unknown_in_level,
                           "Level read met a character no template matches \u2014 level not used. Label it "
                           "with \u2699 > Rebuild Templates."}}) {
        if (kind.seen && !kind.episode) {
            kind.episode = true;
            view_._log(kind.line, true);
            view_._unknown_characters_seen();
        } else if (!kind.seen && kind.read) {
            kind.episode = false;
        }
    }
}

void TrackerEngine::_start_session(const std::string& map, double now, std::int64_t exp) {
    state_.active_session.emplace(map, now, exp, settings_.character_level());
    view_._log("Session started: " + shown_map_name(map));
}

void TrackerEngine::_on_level_changed(int lvl) {
    if (lvl < config::LEVEL_MIN || lvl > config::LEVEL_MAX) {
        return;
    }
    int old = settings_.character_level();
    settings_.set_character_level(lvl);
    view_.set_lbl_level(std::to_string(lvl));
    if (lvl > old) {
        view_._log("Level-up! " + std::to_string(old) + " -> " + std::to_string(lvl));
        state_.session_start_exp.reset();
        if (state_.active_session) {
            _finalise_session();
        }
    }
}

void TrackerEngine::_finalise_session() {
    if (!state_.active_session) {
        return;
    }
    MapSession session = std::move(*state_.active_session);
    state_.active_session.reset();

    double dur = session.duration_sec();
    if (dur < settings_.min_session_sec()) {
        view_._log("Short session on '" + shown_map_name(session.map_name) + "' (" + fixed_decimals(dur, 0) +
                   "s) \u2014 not logged.");
        return;
    }
    CsvRow row = session.to_csv_row();
    try {
        append_csv(row);
    } catch (const std::exception& e) {
        // The session is not kept for a retry; the player must know its row is missing.
        logging::log_failure(spdlog::level::err, "Could not write session log", e);
        view_._log(std::string("Could not write session log: ") + e.what(), true);
        return;
    }
    view_._log("LOGGED  " + pad_right(session.map_name, 20) + "  " + pad_left(fmt_num(row.exp_per_hour), 12) +
                   "/hr  " + row.duration_min + "m",
               true);
}

} // namespace tracker
