#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "config/region.h"

class QWidget;

// Setting the EXP, map and level rectangles by hand: the main window hides, the overlay of
// RegionSelector takes the drag, and the result is stored, saved and reported in the history.
namespace ui {

// What the main window lends to a selection. All are called on the UI thread.
struct RegionPickHooks {
    // Appends a history line, not highlighted.
    std::function<void(const QString& line)> log;
    // Replaces the region `key` of the in-memory configuration as a whole and saves the file.
    // Returns false when the save failed; the region stays in memory.
    std::function<bool(config::RegionKey key, const config::Region& region)> save_region;
    // Sets the map label to "(click READ MAP)".
    std::function<void()> reset_map_label;
};

// One of the three region commands of the main window.
struct RegionCommand {
    const char* first_line;
    const char* prompt;
    config::RegionKey key;
    const char* label;
};

inline constexpr RegionCommand EXP_REGION_COMMAND{"Drag to select the EXP number region...",
                                                  "Drag over the EXP number text, then release",
                                                  config::RegionKey::EXP, "EXP region"};
inline constexpr RegionCommand MAP_REGION_COMMAND{"Drag to select the map name region...",
                                                  "Drag over the map name text, then release",
                                                  config::RegionKey::MAP, "Map region"};
inline constexpr RegionCommand LEVEL_REGION_COMMAND{"Drag to select the level region...",
                                                    "Drag over the character level number, then release",
                                                    config::RegionKey::LEVEL, "Level region"};

// The pause between hiding the main window and showing the overlay, so the window has left the
// screen before the overlay covers it.
inline constexpr int HIDE_PAUSE_MS = 250;

// _set_exp_region / _set_map_region / _set_level_region: writes the command's first history
// line, then pick_region with its prompt, region and label.
void run_region_command(QWidget* main_window, const RegionCommand& command, RegionPickHooks hooks);

// _pick_region: hides the main window and, after HIDE_PAUSE_MS without blocking the event loop,
// opens the overlay on the main window's screen. It takes no rectangle larger than the region may
// be (config::region_size_limit); the overlay says so while such a band is dragged. Returns at once;
// region_done follows when the user has finished. Nothing happens if the main window is destroyed
// in the meantime.
void pick_region(QWidget* main_window, const QString& prompt, config::RegionKey key, const QString& label,
                 RegionPickHooks hooks);

// on_done: shows the main window again, then stores, saves and reports the region, or reports
// the selection as cancelled when there is none.
void region_done(QWidget* main_window, const std::optional<config::Region>& region, config::RegionKey key,
                 const QString& label, const RegionPickHooks& hooks);

// "{label} saved: ({left},{top}) {width}x{height}px"
QString region_saved_line(const QString& label, const config::Region& region);

} // namespace ui
