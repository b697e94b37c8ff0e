/*
 * Decides which files in a template folder belong to a character, and writes, finds and checks
 * them. A character has one plain file and may have numbered looks beside it, up to TEMPLATE_LOOKS
 * files in all.
 */
#include "make_templates/template_files.h"

#include <ostream>
#include <stdexcept>
#include <system_error>

#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/templates.h"

namespace make_templates {

std::filesystem::path template_path(char key, const std::filesystem::path& template_dir, bool another_look) {
    const std::optional<std::string> name = ocr::template_file_name(key);
    if (!name) {
        throw std::runtime_error(std::string("no template file name for '") + key + "'");
    }
    std::error_code ec;
    std::filesystem::path path = template_dir / *name;
    // Without another_look the plain path is returned even when it exists, so the save overwrites
    // it.
    if (!another_look || !std::filesystem::exists(path, ec)) {
        return path;
    }
    // When no number is free the loop ends with the last name in path, and saving then replaces
    // that look.
    for (int look = 2; look <= ocr::TEMPLATE_LOOKS; ++look) {
        path = template_dir / *ocr::template_look_file_name(key, look);
        if (!std::filesystem::exists(path, ec)) {
            break;
        }
    }
    return path;
}

std::vector<std::filesystem::path> template_files_of(char key, const std::filesystem::path& template_dir) {
    std::vector<std::filesystem::path> files;
    // Each number is tested, so a gap left by a deleted look does not hide later ones.
    for (int look = 1; look <= ocr::TEMPLATE_LOOKS; ++look) {
        const auto name = ocr::template_look_file_name(key, look);
        std::error_code ec;
        if (name && std::filesystem::exists(template_dir / *name, ec)) {
            files.push_back(template_dir / *name);
        }
    }
    return files;
}

void save_template(char key, const ocr::GrayImage& seg, const std::filesystem::path& file,
                   std::ostream& out) {
    ocr::write_png_gray(seg, file);
    out << "  Saved template for '" << key << "' -> " << config::path_to_utf8(file) << std::endl;
}

std::string _missing_chars(const std::filesystem::path& template_dir, Mode mode) {
    std::string missing;
    for (char c : mode_info(mode).characters) {
        std::error_code ec;
        // The name is dereferenced unchecked, so every character in the mode table needs one. Only
        // the plain file counts: a numbered look alone leaves the character missing.
        if (!std::filesystem::exists(template_dir / *ocr::template_file_name(c), ec)) {
            missing += c;
        }
    }
    return missing;
}

} // namespace make_templates
