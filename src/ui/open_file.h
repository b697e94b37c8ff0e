#pragma once

#include <filesystem>

namespace ui {

// Hands `file` to the system to open with the user's default application for its type, without
// waiting. Returns false when it could not be handed over; nothing is reported.
bool open_with_default_app(const std::filesystem::path& file);

} // namespace ui
