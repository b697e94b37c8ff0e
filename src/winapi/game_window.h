#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace winapi {

// Client area of the game or Magpie window, in physical screen pixels.
struct GameWindowRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string source_label; // "Magpie scaled window" or "'{title}' window"
};

// Off Windows: false.
bool is_game_or_magpie_visible(const std::string& title);
// Off Windows: true.
bool is_game_foreground(const std::string& title);
// Off Windows: nothing.
std::optional<GameWindowRect> find_game_window_rect(const std::string& title);

} // namespace winapi
