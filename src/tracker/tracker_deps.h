#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "config/region.h"
#include "ocr/image.h"
#include "winapi/game_window.h"

namespace tracker {

// The map-name recogniser is not installed or cannot be started.
class MapReaderMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The map-name recogniser ran past its time limit, or end_map_reads ended it; it is not running.
class MapReadTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// There is no independent reader of the HUD's characters (its recogniser is not installed or cannot
// be started): looks met while tracking are only kept for the template builder.
class LookReaderMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The read a capture came from.
enum class LookKind { EXP, LEVEL };

// Everything the engine uses from outside, injected so that tests can script it. Each function may
// throw; the engine catches at the boundary of the operation or thread that called it.
struct TrackerDeps {
    // The tracker's clock: seconds since the epoch, advancing steadily whatever the system clock
    // does (so a change of it neither shortens nor lengthens a session). Called on the UI thread
    // and on worker threads.
    std::function<double()> now;
    // The system clock, seconds since the epoch, for the dates and times written to the session
    // log. Left empty, `now` is used. UI thread.
    std::function<double()> wall_now;
    // Blocks the calling worker for the given number of seconds. Left empty, the engine's own
    // pause is used, which the engine's end cuts short.
    std::function<void(double)> sleep;
    // Runs `body` on a new thread. Left empty, the engine runs its own threads and joins them when
    // it is destroyed.
    std::function<void(std::function<void()> body)> spawn;

    // (EXP or nothing, raw text) of the EXP region, judged against the previous EXP.
    std::function<std::pair<std::optional<std::int64_t>, std::string>(const config::Region&,
                                                                      std::optional<std::int64_t>)>
        ocr_exp;
    // (the level 1 to 200 or nothing, the characters read), judged against the level read before
    // (which may settle a digit that no template matches: a level-up moves the level by one). Both
    // readers put "?" in their text for a character no template matches, and keep its segment for
    // the template builder.
    std::function<std::pair<std::optional<int>, std::string>(const config::Region&, std::optional<int>)>
        ocr_level;
    // Learning looks while tracking; either may be left empty (nothing is learned). After each read
    // the poll worker takes the capture of its reader's last read of that kind when that read met a
    // character no template matches clearly (settled or not); nothing otherwise. Taken once.
    std::function<std::optional<ocr::RgbImage>(LookKind)> take_unclear_capture;
    // On the learning thread, never the poll worker: learns the looks of such a capture that two
    // independent witnesses agree on and whose value is plausible after `previous` (the committed
    // EXP, or the level read before), keeps each as a further template and reloads the template
    // sets; returns the characters learned. Throws LookReaderMissing without an independent reader.
    std::function<std::vector<char>(LookKind, const ocr::RgbImage&, std::int64_t previous)> learn_looks;
    // One-off reads on the calling thread with readers of their own (never the poll worker's),
    // for the debug images the template builder cuts up; what they read does not matter.
    std::function<void(const config::Region&)> sample_exp;
    std::function<void(const config::Region&)> sample_level;
    // (map name or empty text, matched a known name). Throws MapReadTimedOut when the recogniser
    // took too long.
    std::function<std::pair<std::string, bool>(const config::Region&)> ocr_map;
    // The pixels of the map region, for watching it between reads. Throws when the region cannot be
    // captured (outside the screen, no display).
    std::function<ocr::RgbImage(const config::Region&)> capture_map;
    // Reads the map name in a capture exactly as ocr_map does after its own capture. Throws
    // MapReaderMissing when the recogniser is not installed or cannot be started, MapReadTimedOut
    // as ocr_map.
    std::function<std::pair<std::string, bool>(const ocr::RgbImage&)> read_map_capture;
    // Ends every map read still running (its recogniser) and makes later ones fail at once; called
    // once, when the engine goes. May be left empty.
    std::function<void()> end_map_reads;

    std::function<bool(const std::string& title)> is_game_foreground;
    std::function<bool(const std::string& title)> is_game_or_magpie_visible;
    std::function<std::optional<winapi::GameWindowRect>(const std::string& title)> find_game_window_rect;

    // EXP needed to advance from a level.
    std::function<long long(int level)> exp_for_level;
    // Empty when the EXP table behind exp_for_level loaded; else the table's file, which could not
    // be loaded, so that exp_for_level knows no level (the window says so at start-up).
    std::string exp_table_problem;
};

} // namespace tracker
