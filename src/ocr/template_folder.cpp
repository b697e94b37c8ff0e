/*
 * Builds a TemplateSet from the image files of a folder, bringing each picture to the one match
 * size before it is added.
 */
#include "ocr/template_folder.h"

#include <system_error>

#include "ocr/image_ops.h"
#include "ocr/png_io.h"

namespace ocr {

void add_template(TemplateSet& set, std::string character, const GrayImage& image) {
    set.add(std::move(character), resize_lanczos(image, _MATCH_WIDTH, _MATCH_HEIGHT));
}

TemplateSet load_template_folder(const std::filesystem::path& dir, std::string_view characters) {
    TemplateSet set(characters);
    for (char c : characters) {
        for (int look = 1; look <= TEMPLATE_LOOKS; ++look) {
            const auto name = template_look_file_name(c, look);
            std::error_code ec;
            // The error_code overload gives false instead of throwing when the lookup fails; a
            // missing look is skipped and higher numbers are still tried, so gaps in the numbering
            // do no harm.
            if (!name || !std::filesystem::is_regular_file(dir / *name, ec)) {
                continue;
            }
            try {
                add_template(set, std::string(1, c), read_png_gray(dir / *name));
            } catch (const std::exception&) {
                // Left out, as the loader leaves it out; the loader logs it.
            }
        }
    }
    return set;
}

} // namespace ocr
