#pragma once

#include <filesystem>
#include <vector>

#include <QByteArray>
#include <QImage>

namespace ui {

// The bytes of a Windows icon file holding `images` in order, each stored as a PNG entry.
// Throws std::runtime_error when an image cannot be encoded or is larger than 256 x 256.
QByteArray ico_bytes(const std::vector<QImage>& images);

// Writes `images` as an icon file at `path`. The file is written under a temporary name and then
// put in place, so a failure never leaves a damaged file behind. Throws std::runtime_error.
void write_ico(const std::filesystem::path& path, const std::vector<QImage>& images);

} // namespace ui
