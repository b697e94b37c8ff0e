#include "winapi/game_window.h"
#include "winapi/game_window_internal.h"

// No game runs here: neutral answers so that the rest of the program runs unchanged, and no
// system call.
namespace winapi {

bool is_game_or_magpie_visible(const std::string&) {
    return false;
}
bool is_game_foreground(const std::string&) {
    return true;
}
std::optional<GameWindowRect> find_game_window_rect(const std::string&) {
    return std::nullopt;
}
bool _fg_is_our_process(void*) {
    return false;
}
bool _game_window_available(const std::string&) {
    return false;
}

} // namespace winapi
