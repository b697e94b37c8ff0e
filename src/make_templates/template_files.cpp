#include "make_templates/template_files.h"

#include <ostream>
#include <stdexcept>
#include <system_error>

#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/templates.h"

namespace make_templates {

std::filesystem::path save_template(char key, const ocr::GrayImage& seg,
                                    const std::filesystem::path& template_dir, std::ostream& out) {
    const std::optional<std::string> name = ocr::template_file_name(key);
    if (!name) {
        throw std::runtime_error(std::string("no template file name for '") + key + "'");
    }
    const std::filesystem::path path = template_dir / *name;
    ocr::write_png_gray(seg, path);
    out << "  Saved template for '" << key << "' -> " << config::path_to_utf8(path) << std::endl;
    return path;
}

std::string _missing_chars(const std::filesystem::path& template_dir, Mode mode) {
    std::string missing;
    for (char c : mode_info(mode).characters) {
        std::error_code ec;
        if (!std::filesystem::exists(template_dir / *ocr::template_file_name(c), ec)) {
            missing += c;
        }
    }
    return missing;
}

} // namespace make_templates
