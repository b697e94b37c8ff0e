#pragma once

#include <string>

// The locator's building blocks, open to its tests.
namespace winapi {

// Whether the window (a window handle, kept at full width) belongs to this process.
// Off Windows: false.
bool _fg_is_our_process(void* window);

// Whether a game or Magpie window is shown and not minimised. Off Windows: false.
bool _game_window_available(const std::string& title);

} // namespace winapi
