#pragma once

#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/region.h"

// Reading single values out of the configuration mapping. Values are not checked when the file
// is loaded, so a value of the wrong type gives the fallback here instead of stopping the window.
namespace ui {

std::string config_text(const config::Config& cfg, const char* key, const std::string& fallback);
// A JSON boolean as it is; any other value, or none, gives the fallback.
bool config_bool(const config::Config& cfg, const char* key, bool fallback);
int config_int(const config::Config& cfg, const char* key, int fallback);
std::optional<config::Region> config_region(const config::Config& cfg, const char* key);

// The poll interval as the entry first shows it: 1 for an integer, 2.5 or 1.0 for a real number,
// and the default 1 for a stored value that the poll worker would not use.
std::string interval_text(const config::Config& cfg);

} // namespace ui
