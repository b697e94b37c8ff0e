#pragma once

namespace config {

// The character levels the game has; a level read or stored outside them is not one.
inline constexpr int LEVEL_MIN = 1;
inline constexpr int LEVEL_MAX = 200;

} // namespace config
