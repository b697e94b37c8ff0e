#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ocr/image.h"
#include "ocr/templates.h"

// Template sets made from one folder, or from images at hand, apart from the two process-wide sets:
// the template builder reads what it has just written with them.
namespace ocr {

// Adds `image` (any size, at least 1 x 1) to `set` as a template of `character`, brought to 60 x 100
// as loading does.
void add_template(TemplateSet& set, std::string character, const GrayImage& image);

// The templates of `characters` in `dir`, each character's first look ("{stem}.png") followed by
// its further looks ("{stem}-{n}.png"), in the order of `characters`. A file that cannot be read
// is left out; a folder that does not exist gives an empty set.
TemplateSet load_template_folder(const std::filesystem::path& dir, std::string_view characters);

} // namespace ocr
