#pragma once

#include <string>

#include "config/config_file.h"

// Texts that show a configuration value as a widget starts from it.
namespace ui {

// `poll_interval_sec` as the interval entry first shows it: 1 for an integer, 2.5 or 1.0 for a
// real number, and the default 1 for a stored value that the poll worker would not use.
std::string interval_text(const config::Config& cfg);

} // namespace ui
