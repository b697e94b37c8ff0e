#pragma once

#include <functional>
#include <string>

// The narrow interface through which the tracking engine reaches the main window.
//
// Ownership and driving:
// - The main window object (ExpTracker) owns one tracker::TrackerEngine for its whole life and
//   implements this interface itself. It constructs the engine after the configuration is loaded
//   and the session log is prepared (tracker::ensure_csv), passing itself as the view, the
//   settings object that owns the configuration (config::Settings), and the dependencies
//   (readers, window locator, clock) built by the production wiring. The engine never calls the
//   view from its constructor.
// - The widgets call the engine's operations on the UI thread: START -> _start(), STOP -> _stop(),
//   RESET -> _reset(), READ MAP -> _read_map_once(), the gear menu's "Auto-detect" ->
//   _auto_detect_regions(). _start() reads the poll interval text through var_interval().
// - At the end of building the window, the window schedules engine._startup_auto_detect(30) after
//   500 ms and engine._track_window_tick() after 1500 ms; the engine schedules every later timer
//   itself through schedule(). The engine starts with no followed window rectangle.
// - The window and the engine change the configuration only through the settings object's
//   setters, which also bring the poll worker's copy up to date, and save it through its save().
// - Closing the window: the window calls engine._on_close(window_x, window_y) with its current
//   screen position. The engine stops tracking, finalises the open map session, stores the
//   position, saves the configuration (a failed save is logged; closing goes on) and stops every
//   worker from posting. The window then destroys itself; the engine is destroyed with it, which
//   ends a map read's Tesseract and waits at most a second for the workers.
//
// Everything here is called on the UI thread, except post_to_ui, which any thread may call.
namespace tracker {

// Colour slot of the status dot.
enum class DotColour { GREEN, MUTED };

class TrackerView {
public:
    virtual ~TrackerView() = default;

    // Appends "[hh:mm:ss] {message}" to the history panel, the whole line in the highlight colour
    // when `highlight` is true.
    virtual void _log(const std::string& message, bool highlight = false) = 0;

    // Texts of the labels the engine drives (UTF-8). lbl_exph may hold two lines split by '\n'.
    virtual void set_lbl_curexp(const std::string& text) = 0;
    virtual void set_lbl_gained(const std::string& text) = 0;
    virtual void set_lbl_session_time(const std::string& text) = 0;
    virtual void set_lbl_exph(const std::string& text) = 0;
    virtual void set_lbl_tnl(const std::string& text) = 0;
    virtual void set_lbl_level(const std::string& text) = 0;
    virtual void set_lbl_map(const std::string& text) = 0;
    virtual void set_lbl_ocr(const std::string& text) = 0;

    // START and STOP buttons, and the status dot's colour.
    virtual void set_btn_start_enabled(bool enabled) = 0;
    virtual void set_btn_stop_enabled(bool enabled) = 0;
    virtual void set_dot_colour(DotColour colour) = 0;

    // Modal message boxes with one OK button; return when closed.
    virtual void show_warning(const std::string& title, const std::string& text) = 0;
    virtual void show_info(const std::string& title, const std::string& text) = 0;

    // The current text of the poll-interval field (var_interval).
    virtual std::string var_interval() const = 0;

    // Writes the history lines listing each configured region (after a successful auto-detection).
    virtual void _log_region_status() = 0;

    // Takes the one-shot sample for the template builder and shows the missing-templates notice
    // when templates are missing (after a successful auto-detection).
    virtual void _prime_templates_if_missing() = 0;

    // A read met a character that no template matches; its segment has been kept for the
    // template builder, and the gear flashes until the builder labels it.
    virtual void _unknown_characters_seen() = 0;

    // Any thread: runs `fn` on the UI thread as soon as the event loop is free; calls run in the
    // order they were posted. The engine never calls this after _on_close has returned or after
    // it is destroyed, and every posted call checks that the engine is still alive before it acts.
    virtual void post_to_ui(std::function<void()> fn) = 0;

    // UI thread: runs `fn` once on the UI thread after `ms` milliseconds. A call still pending
    // when the window is destroyed is dropped.
    virtual void schedule(int ms, std::function<void()> fn) = 0;
};

} // namespace tracker
