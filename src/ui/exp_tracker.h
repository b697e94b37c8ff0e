#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "config/config_file.h"
#include "config/settings_store.h"
#include "tracker/tracker_engine.h"
#include "tracker/tracker_view.h"

class QCloseEvent;
class QLabel;
class QPushButton;

namespace ui {
struct RegionPickHooks;
class HistoryPanel;
class TextVar;
class WindowDrag;
struct UiAlive;
} // namespace ui

// What the window knows besides its widgets and the engine's state, read-only for tests.
struct WindowState {
    bool first_run = false;
    // An unreadable settings file was reset at this start; the history panel says so.
    config::DamagedFile config_damaged = config::DamagedFile::NONE;
    // The EXP table file that could not be loaded (empty when it loaded); the history panel says so.
    std::string exp_table_problem;
    bool tesseract_ok = false;
    bool templates_missing = false;
    bool have_fresh_sample = false;
    bool gear_flash_running = false;
    bool gear_flash_state = false;
};

// The main window object: its constructor runs the start-up steps and builds the window; the
// tracking engine drives it through the TrackerView interface. Its widgets carry object names
// (their member names without a leading underscore: "lbl_exph", "btn_start", "log" for the
// history panel …), by which tests and tools find them.
class ExpTracker : public QWidget, public tracker::TrackerView {
    Q_OBJECT
public:
    // `deps` are what the engine reads and sleeps with, and `save_config` how the configuration
    // is written: the real ones in the program, fakes in tests.
    explicit ExpTracker(tracker::TrackerDeps deps, config::SaveConfig save_config = config::save_config);
    ~ExpTracker() override;

    // Runs the event loop until the window has been closed.
    int run();

    // --- TrackerView (UI thread unless stated) ---
    void _log(const std::string& message, bool highlight = false) override;
    void set_lbl_curexp(const std::string& text) override;
    void set_lbl_gained(const std::string& text) override;
    void set_lbl_session_time(const std::string& text) override;
    void set_lbl_exph(const std::string& text) override;
    void set_lbl_tnl(const std::string& text) override;
    void set_lbl_level(const std::string& text) override;
    void set_lbl_map(const std::string& text) override;
    void set_lbl_ocr(const std::string& text) override;
    void set_btn_start_enabled(bool enabled) override;
    void set_btn_stop_enabled(bool enabled) override;
    void set_dot_colour(tracker::DotColour colour) override;
    void show_warning(const std::string& title, const std::string& text) override;
    void show_info(const std::string& title, const std::string& text) override;
    std::string var_interval() const override;
    void _log_region_status() override;
    void _prime_templates_if_missing() override;
    void _unknown_characters_seen() override;
    void post_to_ui(std::function<void()> fn) override; // any thread
    void schedule(int ms, std::function<void()> fn) override;

    // --- Commands of the window and its menu ---
    void _open_settings();
    void _open_config();
    void _set_theme(const std::string& name);
    void _set_auto_map(bool on);
    void _clear_history();
    void _check_tesseract();
    void _open_log();
    void _open_session_report();
    void _rebuild_templates();
    void _set_exp_region();
    void _set_map_region();
    void _set_level_region();
    void _on_close();

    // --- Template completeness ---
    void _check_missing_templates();
    void _start_gear_flash();
    void _gear_flash_tick();
    void _refresh_templates_missing_flag();

    // --- Read-only views, for tests ---
    const WindowState& state() const { return _state; }
    const config::Settings& settings() const { return *_settings; }
    const tracker::TrackerEngine& engine() const { return *_engine; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _build_ui();
    QWidget* _build_title_bar();
    QWidget* _build_map_row();
    QWidget* _build_cards();
    QWidget* _build_level_row();
    QWidget* _build_ocr_row();
    QWidget* _build_region_buttons();
    QWidget* _build_control_buttons();
    QWidget* _build_history();
    void _write_startup_lines_and_timers();
    void _place_window();
    void _locate_tesseract();
    void _show_gear_resting();
    void _gear_flash_step(int chain);
    bool _has_active_session() const;
    ui::RegionPickHooks _region_hooks();

    WindowState _state;
    std::unique_ptr<config::Settings> _settings;
    // The tracking engine; the buttons and timers call into it.
    std::unique_ptr<tracker::TrackerEngine> _engine;

    // The widgets other parts address.
    QLabel* dot = nullptr;
    QPushButton* _btn_gear = nullptr;
    QLabel* lbl_map = nullptr;
    QLabel* lbl_exph = nullptr;
    QLabel* lbl_gained = nullptr;
    QLabel* lbl_session_time = nullptr;
    QLabel* lbl_tnl = nullptr;
    QLabel* lbl_curexp = nullptr;
    QLabel* lbl_level = nullptr;
    QLabel* lbl_ocr = nullptr;
    QPushButton* _btn_setup = nullptr;
    QPushButton* btn_read_map = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_reset = nullptr;
    ui::HistoryPanel* log = nullptr;
    // The poll-interval text (var_interval() above returns its current value).
    ui::TextVar* _var_interval = nullptr;

    ui::WindowDrag* _drag = nullptr;
    std::shared_ptr<ui::UiAlive> _alive;
    bool _closed = false;
    int _gear_flash_chain = 0; // the current chain of flash ticks
};
