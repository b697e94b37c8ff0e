// Level changes: read from the level region, or inferred from a drop of the EXP.
#include <algorithm>

#include "config/levels.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// How many readings after a level-up that was read may still show the old level's EXP before the
// new level's baseline starts without its drop.
constexpr int LEVEL_UP_DROP_WAIT = 10;

} // namespace

void TrackerEngine::_on_level_changed(int lvl) {
    if (lvl < config::LEVEL_MIN || lvl > config::LEVEL_MAX) {
        return;
    }
    const int old = settings_.character_level();
    if (!state_._level_known) {
        state_._level_known = true;
        const bool after_inferred = state_._level_inferred;
        state_._level_inferred = false;
        if (lvl == old) {
            return;
        }
        if (after_inferred && lvl > old && state_.active_session) {
            // Above a level the tracker inferred: the next level-up, read before its EXP drop, or
            // the inferred level one short. The EXP tells which within a few readings.
            _set_level(lvl, false);
            state_._correction_wait = LEVEL_UP_DROP_WAIT;
            state_._level_before_read = old;
            return;
        }
        // The first level read since start-up (the stored level may be from an older run), or one
        // below an inferred level: it says what the level is, not that it changed.
        _set_level(lvl);
        view_._log("Level: " + std::to_string(lvl));
        return;
    }
    if (lvl == old) {
        return;
    }
    if (lvl < old) {
        _set_level(lvl);
        return;
    }
    view_._log("Level-up! " + std::to_string(old) + " -> " + std::to_string(lvl));
    _end_level();
    _set_level(lvl);
    // The screen may still show the old level's EXP; the new baseline waits for its drop.
    state_._level_up_wait = LEVEL_UP_DROP_WAIT;
}

void TrackerEngine::_on_exp_drop() {
    if (state_._level_up_wait > 0) {
        // The drop of a level-up that was already read.
        state_._level_up_wait = 0;
        return;
    }
    if (state_._correction_wait > 0) {
        // The level read above the inferred one was a level-up; the open session is of the level
        // before it.
        state_._correction_wait = 0;
        view_._log("Level-up! " + std::to_string(state_._level_before_read) + " -> " +
                   std::to_string(settings_.character_level()));
        _end_level();
        return;
    }
    // The level was not read: the next one is the likeliest, and the next level read corrects it.
    const int old = settings_.character_level();
    const int lvl = std::min(old + 1, config::LEVEL_MAX);
    view_._log(lvl > old ? "Level-up! " + std::to_string(old) + " -> " + std::to_string(lvl) +
                               " (the EXP dropped; level not read)"
                         : "The EXP dropped \u2014 a new session starts.");
    _end_level();
    _set_level(lvl);
    state_._level_known = false;
    state_._level_inferred = true;
}

void TrackerEngine::_count_reading_for_correction() {
    if (state_._correction_wait > 0 && --state_._correction_wait == 0) {
        // No drop followed the level read: the inferred level was one short.
        _set_level(settings_.character_level());
        view_._log("Level: " + std::to_string(settings_.character_level()));
    }
}

void TrackerEngine::_set_level(int lvl, bool relabel_session) {
    settings_.set_character_level(lvl);
    view_.set_lbl_level(std::to_string(lvl));
    // A session still open here is at this level (a lower level, the first read, a correction).
    if (relabel_session && state_.active_session) {
        state_.active_session->level = lvl;
    }
}

void TrackerEngine::_end_level() {
    // The next accepted reading of the new level sets both halves of the baseline.
    state_.session_start_exp.reset();
    // The old level's EXP is no reference for the new one's, which lies far below it.
    _last_committed_exp = std::nullopt;
    if (state_.active_session) {
        _finalise_session();
    }
}

} // namespace tracker
