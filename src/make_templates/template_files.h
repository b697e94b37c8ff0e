#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "make_templates/modes.h"
#include "ocr/image.h"

namespace make_templates {

// The file a label of `key` goes to in `template_dir`: "{stem}.png", or for `another_look` (a
// character seen while tracking that no template matched) when that file exists, the first free
// "{stem}-{n}.png" (the last one when all are taken). Throws std::runtime_error when `key` has no
// template name.
std::filesystem::path template_path(char key, const std::filesystem::path& template_dir, bool another_look);

// Every template file of `key` in `template_dir` that exists: "{stem}.png" and its further looks.
std::vector<std::filesystem::path> template_files_of(char key, const std::filesystem::path& template_dir);

// Writes `seg` as `file`, a template of `key` (8-bit gray, same size), replacing any older file by
// way of a temporary file, and prints "  Saved template for '{key}' -> {path}" to `out`.
// Throws std::runtime_error naming the file when it cannot be written; nothing is printed then.
void save_template(char key, const ocr::GrayImage& seg, const std::filesystem::path& file, std::ostream& out);

// The characters of `mode` whose file is absent from `template_dir`, in the mode's order.
std::string _missing_chars(const std::filesystem::path& template_dir, Mode mode);

} // namespace make_templates
