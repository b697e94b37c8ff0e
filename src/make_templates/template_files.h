#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "make_templates/modes.h"
#include "ocr/image.h"

namespace make_templates {

// Writes `seg` as the template of `key` ("{stem}.png" in `template_dir`, 8-bit gray, same size),
// replacing any older file by way of a temporary file, and prints
// "  Saved template for '{key}' -> {path}" to `out`. Returns the path written.
// Throws std::runtime_error naming the file when `key` has no template name or the file cannot
// be written; nothing is printed then.
std::filesystem::path save_template(char key, const ocr::GrayImage& seg,
                                    const std::filesystem::path& template_dir, std::ostream& out);

// The characters of `mode` whose file is absent from `template_dir`, in the mode's order.
std::string _missing_chars(const std::filesystem::path& template_dir, Mode mode);

} // namespace make_templates
