#pragma once

#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/region.h"

// The engine's reads of configuration values. Values are not validated at load, so each read
// falls back to the default when the stored value has another type.
namespace tracker {

// `character_level`: an integer (a real number is cut toward zero); 1 otherwise.
int character_level(const config::Config& cfg);
// `min_session_sec`: any finite number; 30 otherwise.
double min_session_sec(const config::Config& cfg);
// `game_window_title`: a text; "Velmorra" otherwise.
std::string game_window_title(const config::Config& cfg);
// The region stored under `key`, or nothing for null, {} or a malformed value.
std::optional<config::Region> config_region(const config::Config& cfg, const char* key);

} // namespace tracker
