#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/settings_store.h"
#include "tracker/engine_state.h"
#include "tracker/tracker_deps.h"
#include "tracker/tracker_view.h"
#include "tracker/worker_link.h"
#include "tracker/worker_threads.h"

namespace tracker {

// Which reads of one poll met a character that no template matches, and which gave a value.
struct UnknownReads {
    bool exp = false;
    bool level = false;
    bool exp_read = false;
    bool level_read = false;
};

// The engine side of the main window: tracker state, acceptance of readings, map sessions, the
// poll worker and controls, map changes, display statistics, region auto-detection and window
// following. Every member function runs on the UI thread; see tracker_view.h for how the window
// drives it.
class TrackerEngine {
public:
    static constexpr std::size_t MAX_SAMPLES = 120;
    // A read that keeps meeting a character no template matches says so at most this often.
    static constexpr double UNKNOWN_LINE_GAP_SEC = 300.0;

    // `settings` is the window's configuration owner; it must outlive the engine.
    TrackerEngine(TrackerView& view, config::Settings& settings, TrackerDeps deps);
    // Cuts the workers' pauses short, ends a map read's recogniser still running (end_map_reads)
    // and waits a short, fixed time for a read in progress; a worker still reading then is let go.
    // Nothing a worker reads after the close reaches the engine or the view.
    ~TrackerEngine();
    TrackerEngine(const TrackerEngine&) = delete;
    TrackerEngine& operator=(const TrackerEngine&) = delete;

    // Acceptance of readings and map sessions.
    void _handle_poll_result(double now, std::optional<int> level_val, std::optional<std::int64_t> exp_val,
                             const std::string& exp_raw);
    void _on_level_changed(int lvl);
    void _finalise_session();
    // Starts an "unknown character" episode for each read that met one (one highlighted line, and
    // the window is told so the gear flashes); a read that gives a value again ends its episode.
    void _note_unknown_reads(const UnknownReads& reads);

    // Tracking controls.
    void _start();
    void _stop();
    void _reset();
    void _ui_tick();
    // A read that keeps failing: one highlighted history line per episode, and the OCR status
    // line names it until the read works again.
    void _read_problem_started(ReadProblem problem, const std::string& line);
    void _read_problem_ended(ReadProblem problem);
    // Stops tracking, finalises the session, stores the window position and saves the
    // configuration; afterwards no worker reaches the engine or the view.
    void _on_close(int window_x, int window_y);

    // Map changes.
    void _read_map_once();
    void _handle_map_change(const std::string& new_map, double now);
    // READ MAP's result: shown in the OCR status line, then applied as a map change.
    void _handle_map_read(const std::string& new_map, double now);
    // A map name the poll worker read by itself after the map region changed and settled: applied
    // like READ MAP's while tracking; the same map again changes nothing and writes no line.
    void _handle_auto_map_read(const std::string& new_map, double now);

    // Appends the session a run left open in the session journal (a crash, a kill, a power cut)
    // to the session log, with one history line, and removes the journal. At start-up, before
    // tracking.
    void _recover_open_session();

    // Display statistics.
    double _rolling_exp_hr() const;
    void _refresh(std::optional<std::int64_t> exp);

    // Region auto-detection and window following.
    void _startup_auto_detect(int attempts_left);
    void _auto_detect_regions();
    // Puts the derived regions in use and saves them; a failed save is reported once and retried by
    // the following ticks, never thrown.
    void _apply_regions_from_rect(std::int32_t cx, std::int32_t cy, std::int32_t cw, std::int32_t ch);
    void _track_window_tick();

    // The one-shot reads that leave the debug images the template builder cuts up, when the game
    // or its Magpie host is shown. Returns whether they ran; a failed read is logged, not thrown.
    bool _take_template_sample();

    // The window, for calls that workers hand to the UI thread.
    TrackerView& view() { return view_; }

    // What the engine knows, read-only (the window and the tests look at it).
    const EngineState& state() const { return state_; }
    // Tracking is on (the poll worker reads this too).
    bool running() const { return link_->running.load(); }
    // The EXP the poll worker judges its next reading against.
    std::optional<std::int64_t> last_committed_exp() const { return link_->last_committed_exp.load(); }
    // Poll workers whose loop has not ended yet, retired ones included (for checks and tests).
    int poll_workers() const { return link_->poll_workers.load(); }
    // An automatic map read runs or waits (for checks and tests).
    bool auto_map_reading() const { return link_->map_reads->busy(); }
    // Learning a look met while tracking runs or waits (for checks and tests).
    bool learning_looks() const { return link_->look_learning->busy(); }
    // A READ MAP read has not ended yet.
    bool map_read_running() const { return link_->map_read_running.load(); }

private:
    // Runs `call` on the UI thread after `ms` milliseconds, unless the engine is gone by then.
    void _schedule(int ms, std::function<void(TrackerEngine&)> call);
    // Opens the map session (no line); _start_session also says so.
    void _open_session(const std::string& map, double now, std::int64_t exp);
    void _start_session(const std::string& map, double now, std::int64_t exp);
    // Keeps the open session in the session journal, about once a minute once it is long enough
    // to be logged; and removes the journal when the session ends.
    void _journal_session(double now);
    void _drop_journal();
    // A confirmed drop of the EXP: the level-up that was read, or one inferred from it.
    void _on_exp_drop();
    // Sets `character_level`, its label and (unless asked not to) the level of a session still open.
    void _set_level(int lvl, bool relabel_session = true);
    // A reading accepted without a drop, while a level read above an inferred one awaits its verdict.
    void _count_reading_for_correction();
    // What every level-up does: the session of the old level ends and the baseline restarts.
    void _end_level();
    void _schedule_ui_tick(std::uint64_t generation);
    void _track_window_step();
    void _save_followed_regions();

    std::shared_ptr<WorkerLink> link_;
    // `running` and `_last_committed_exp` live in the link, where the poll worker reads them.
    std::atomic<bool>& running_;
    SharedOptionalExp& _last_committed_exp;
    EngineState state_;
    TrackerView& view_;
    config::Settings& settings_;
    TrackerDeps deps_;
    // Regions placed from the game window that are not in the file yet.
    bool _regions_unsaved = false;
    std::unique_ptr<WorkerThreads> threads_;
};

} // namespace tracker
