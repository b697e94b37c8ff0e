// Acceptance of poll results, level changes and the end of map sessions.
#include <cstdlib>

#include "base/logging.h"
#include "config/settings.h"
#include "tracker/format.h"
#include "tracker/session_log.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// A reading at least this far from the last sample is held back until a second reading supports
// it.
constexpr std::uint64_t LARGE_JUMP = 5'000'000;
// The second reading may differ from the held one by up to this amount, the limit included.
constexpr std::uint64_t CONFIRM_WINDOW = 2'000'000;
constexpr int MIN_LEVEL = 1;
constexpr int MAX_LEVEL = 200;

} // namespace

// Takes the level first, then passes the EXP through two gates: the maximum for the level, and a
// confirmation for first readings and large jumps. Only a reading that passes both becomes a
// sample and reaches the session.
void TrackerEngine::_handle_poll_result(double now, std::optional<int> level_val,
                                        std::optional<std::int64_t> exp_val, const std::string& exp_raw) {
    // Must come before the EXP check, which looks up the maximum for the configured level. After a
    // level-up the new EXP would otherwise be judged against the old level's maximum.
    if (level_val && *level_val != config::character_level(cfg_)) {
        _on_level_changed(*level_val);
    }
    last_exp_raw = exp_raw;

    if (exp_val) {
        long long max_exp = deps_.exp_for_level(config::character_level(cfg_));
        // A table without a positive entry for the level cannot judge readings; skip the check
        // rather than discard everything.
        if (max_exp > 0 && *exp_val > max_exp) {
            last_exp_raw = "(ignored:" + std::to_string(*exp_val) + ") " + exp_raw;
            // An impossible reading also drops the held candidate, so confirmation starts over. A
            // poll without any EXP reading leaves the candidate in place.
            _last_committed_exp = std::nullopt;
            _pending_exp.reset();
            exp_val.reset();
        }
    }
    if (!exp_val) {
        return;
    }

    // With the last sample at 10,000,000, a reading of 16,000,000 is 6,000,000 away and is held.
    // If 16,500,000 follows, it lies within 2,000,000 of the held value and is accepted;
    // 30,000,000 would replace the candidate and wait in turn.
    bool large_jump = !samples.empty() && exp_distance(*exp_val, samples.back().exp) >= LARGE_JUMP;
    if (samples.empty() || large_jump) {
        if (!_pending_exp || exp_distance(*exp_val, *_pending_exp) > CONFIRM_WINDOW) {
            _pending_exp = exp_val;
            return;
        }
        _pending_exp.reset();
    }

    samples.push_back({now, *exp_val});
    // Samples are added one at a time, so removing one is enough to keep the limit.
    if (samples.size() > MAX_SAMPLES) {
        samples.pop_front();
    }
    current_exp = exp_val;
    _last_committed_exp = exp_val;

    // A level-up or a reset clears this baseline, and the next accepted reading sets it again.
    if (!session_start_exp) {
        session_start_time = now;
        session_start_exp = exp_val;
    }

    if (active_session) {
        active_session->add_sample(now, *exp_val);
    } else if (running) {
        // Reached, for example, after a level-up closed the session: the next accepted reading
        // opens a new one.
        _start_session(current_map.empty() ? "Unknown" : current_map, now, *exp_val);
    }
}

void TrackerEngine::_note_unknown_reads(const UnknownReads& reads) {
    struct Kind {
        bool seen;
        bool read;
        // A reference to the engine's own flag, so setting it through the loop's copy of Kind
        // lasts beyond this call.
        bool& episode;
        const char* line;
    };
    for (Kind kind : {Kind{reads.exp, reads.exp_read, _unknown_in_exp,
                           "EXP read met a character no template matches \u2014 reading not used. Label it "
                           "with \u2699 > Rebuild Templates."},
                      Kind{reads.level, reads.level_read, _unknown_in_level,
                           "Level read met a character no template matches \u2014 level not used. Label it "
                           "with \u2699 > Rebuild Templates."}}) {
        if (kind.seen && !kind.episode) {
            kind.episode = true;
            view_._log(kind.line, true);
            view_._unknown_characters_seen();
        } else if (!kind.seen && kind.read) {
            // The episode ends only with a successful read free of unknown characters. A read that
            // merely failed leaves it open, so the same warning is not repeated.
            kind.episode = false;
        }
    }
}

// emplace would replace an open session without logging it, so callers check that none is active.
void TrackerEngine::_start_session(const std::string& map, double now, std::int64_t exp) {
    active_session.emplace(map, now, exp, config::character_level(cfg_));
    view_._log("Session started: " + map);
}

void TrackerEngine::_on_level_changed(int lvl) {
    if (lvl < MIN_LEVEL || lvl > MAX_LEVEL) {
        return;
    }
    int old = config::character_level(cfg_);
    cfg_["character_level"] = lvl;
    view_.set_lbl_level(std::to_string(lvl));
    // A lower level updates only the setting and the label; the session and its baseline carry on.
    if (lvl > old) {
        view_._log("Level-up! " + std::to_string(old) + " -> " + std::to_string(lvl));
        session_start_exp.reset();
        if (active_session) {
            _finalise_session();
        }
    }
}

void TrackerEngine::_finalise_session() {
    if (!active_session) {
        return;
    }
    // Moved out and cleared first, so the session is over on every path below, whether it is too
    // short, fails to write or is logged. A second call then returns at the check above.
    MapSession session = std::move(*active_session);
    active_session.reset();

    double dur = session.duration_sec();
    if (dur < config::min_session_sec(cfg_)) {
        view_._log("Short session on '" + session.map_name + "' (" + fixed_decimals(dur, 0) +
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
