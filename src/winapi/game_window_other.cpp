/*
 * Answers the three window queries with constants, whatever the title.
 */
#include "winapi/game_window.h"

namespace winapi {

bool is_game_or_magpie_visible(const std::string&) {
    return false;
}
bool is_game_foreground(const std::string&) {
    // True even though the visibility query above answers false.
    return true;
}
std::optional<GameWindowRect> find_game_window_rect(const std::string&) {
    return std::nullopt;
}

} // namespace winapi
