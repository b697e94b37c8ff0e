// Acceptance of poll results and the end of map sessions.
#include <charconv>
#include <cstdlib>

#include "base/logging.h"
#include "tracker/format.h"
#include "tracker/session_log.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

constexpr std::uint64_t LARGE_JUMP = 5'000'000;
constexpr std::uint64_t CONFIRM_WINDOW = 2'000'000;

// The value of a reading the EXP reader refused only for lying too far from its reference: its raw
// text is then the digits and nothing else.
std::optional<std::int64_t> refused_value(const std::string& raw) {
    if (raw.empty() || raw.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    return result.ec == std::errc() ? std::optional<std::int64_t>(value) : std::nullopt;
}

// Within a level the EXP only grows: a reading below 80 % of the last accepted one is the EXP of a
// new level, or a misread (the map session drops such readings by the same measure).
bool is_drop(std::int64_t exp, std::int64_t last) {
    return last > 0 && static_cast<double>(exp) < 0.8 * static_cast<double>(last);
}

// The reading after a drop agrees with it: the new level's EXP, a little further on.
bool confirms_drop(std::int64_t exp, std::int64_t held) {
    return exp >= held && exp_distance(exp, held) <= CONFIRM_WINDOW;
}

} // namespace

void TrackerEngine::_handle_poll_result(double now, std::optional<int> level_val,
                                        std::optional<std::int64_t> exp_val, const std::string& exp_raw) {
    if (level_val) {
        _on_level_changed(*level_val);
    }
    state_.last_exp_raw = exp_raw;

    // After a level-up the screen's EXP lies far below the old level's, further than the reader's
    // reference allows: such a value is judged here, by the confirmation rules below.
    if (!exp_val && _last_committed_exp.load()) {
        exp_val = refused_value(exp_raw);
    }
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

    // A drop is taken for a level-up only when the next reading agrees; one misread ends nothing.
    if (!state_.samples.empty() && is_drop(*exp_val, state_.samples.back().exp)) {
        if (!state_._pending_drop || !confirms_drop(*exp_val, *state_._pending_drop)) {
            state_._pending_drop = exp_val;
            return;
        }
        state_._pending_drop.reset();
        _on_exp_drop();
    } else {
        state_._pending_drop.reset();
        bool large_jump =
            !state_.samples.empty() && exp_distance(*exp_val, state_.samples.back().exp) >= LARGE_JUMP;
        if (state_.samples.empty() || large_jump) {
            if (!state_._pending_exp || exp_distance(*exp_val, *state_._pending_exp) > CONFIRM_WINDOW) {
                state_._pending_exp = exp_val;
                return;
            }
            state_._pending_exp.reset();
        }
    }

    state_.samples.push_back({now, *exp_val});
    if (state_.samples.size() > MAX_SAMPLES) {
        state_.samples.pop_front();
    }
    state_.current_exp = exp_val;
    _last_committed_exp = exp_val;

    _count_reading_for_correction();
    // A reading of the old level after a level-up that was read starts neither the new level's
    // baseline nor its session.
    if (state_._level_up_wait > 0 && --state_._level_up_wait > 0) {
        return;
    }

    if (!state_.session_start_exp) {
        state_.session_start_time = now;
        state_.session_start_exp = exp_val;
    }

    if (state_.active_session) {
        state_.active_session->add_sample(now, *exp_val);
        _journal_session(now);
    } else if (running_) {
        _start_session(state_.current_map.empty() ? "Unknown" : state_.current_map, now, *exp_val);
    }
}

void TrackerEngine::_note_unknown_reads(const UnknownReads& reads) {
    struct Kind {
        bool seen;
        bool read;
        bool& episode;
        std::optional<double>& said_at;
        const char* line;
    };
    const double now = deps_.now();
    for (Kind kind :
         {Kind{reads.exp, reads.exp_read, state_._unknown_in_exp, state_._unknown_exp_said_at,
               "EXP read met a character no template matches \u2014 reading not used. Label it "
               "with \u2699 > Rebuild Templates."},
          Kind{reads.level, reads.level_read, state_._unknown_in_level, state_._unknown_level_said_at,
               "Level read met a character no template matches \u2014 level not used. Label it "
               "with \u2699 > Rebuild Templates."}}) {
        if (kind.seen && !kind.episode) {
            kind.episode = true;
            if (!kind.said_at || now - *kind.said_at >= UNKNOWN_LINE_GAP_SEC) {
                kind.said_at = now;
                view_._log(kind.line, true);
            }
            view_._unknown_characters_seen();
        } else if (!kind.seen && kind.read) {
            kind.episode = false;
        }
    }
}

void TrackerEngine::_open_session(const std::string& map, double now, std::int64_t exp) {
    // The system clock's time of `now`: the two clocks move apart only when the system clock is set.
    const double wall = deps_.wall_now ? now + (deps_.wall_now() - deps_.now()) : now;
    state_.active_session.emplace(map, now, exp, settings_.character_level(), wall);
    state_._journal_written_at.reset();
}

void TrackerEngine::_start_session(const std::string& map, double now, std::int64_t exp) {
    _open_session(map, now, exp);
    view_._log("Session started: " + shown_map_name(map));
}

void TrackerEngine::_finalise_session() {
    if (!state_.active_session) {
        return;
    }
    MapSession session = std::move(*state_.active_session);
    state_.active_session.reset();
    _drop_journal();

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
