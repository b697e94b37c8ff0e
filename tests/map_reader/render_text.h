#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Renders a map name as the minimap shows it (light text on a dark, slightly noisy ground, at the
// minimap's size) into a PNG with ImageMagick's `convert`. Nothing when `convert` is not installed.
std::optional<std::filesystem::path> render_minimap_name(const std::string& name,
                                                         const std::filesystem::path& file, int seed,
                                                         int point_size = 12);

// `convert` on the search path, if any.
std::optional<std::filesystem::path> find_convert();
