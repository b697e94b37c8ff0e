#pragma once

#include <string>

#include "config/config_file.h"

// Texts that show a configuration value as it is stored, for the widgets that start from it.
namespace ui {

// `character_level` as a decimal text ("12"), or the value's JSON text when it is not an integer.
std::string level_text(const config::Config& cfg);

// `poll_interval_sec` as the interval entry first shows it: 1 for an integer, 2.5 or 1.0 for a
// real number.
std::string interval_text(const config::Config& cfg);

} // namespace ui
