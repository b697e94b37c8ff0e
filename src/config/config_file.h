#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace config {

// The configuration mapping: keys keep their insertion order; unknown keys are kept and written back.
using Config = nlohmann::ordered_json;

// The default keys and values, in the order a fresh file is written (defined with every key's
// default in config/settings.cpp).
const Config& DEFAULT_CONFIG();

// What a load found besides the mapping, for the window to tell the player.
enum class DamagedFile {
    NONE,     // the file was read, or there was none
    KEPT,     // unreadable: reset to defaults, the file kept as "exp_tracker_config.json.corrupt"
    NOT_KEPT, // unreadable: reset to defaults, but it could not be moved aside
};

struct LoadedConfig {
    Config cfg;
    DamagedFile damaged = DamagedFile::NONE;
};

// A configuration file beyond this size counts as unreadable and is refused before it is read. The
// program writes well under 1 KB; keys added by hand would have to be a thousand times that.
inline constexpr std::uintmax_t CONFIG_MAX_BYTES = 1024 * 1024;

// Reads "exp_tracker_config.json" from the writable directory. A missing file gives the defaults;
// an unreadable one (also one of more than CONFIG_MAX_BYTES) is moved to
// "exp_tracker_config.json.corrupt" (ERROR line) and gives the defaults.
// Missing default keys are appended in default order. Never throws for a bad file.
LoadedConfig load_config_reporting_damage();
// The same, for callers that only need the mapping.
Config load_config();

// Writes the whole mapping, replacing the file atomically (a failure leaves the old file whole).
// Throws std::runtime_error (or std::filesystem::filesystem_error) when the file cannot be written,
// and std::runtime_error, writing nothing, when the text would exceed CONFIG_MAX_BYTES.
void save_config(const Config& cfg);

} // namespace config
