#pragma once

#include <vector>

#include "command.h"

namespace exp_ocr {

// read-map and match-map: the map-name reader on a saved capture or on a given text.
std::vector<Command> map_commands();

} // namespace exp_ocr
