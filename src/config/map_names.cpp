/*
 * Reads the list of map names in three steps: load_map_names fetches the bytes under a size limit,
 * parse_map_names checks and converts them, and any exception on the way becomes a warning and an
 * empty list. Names keep the order of the file, and duplicates and empty strings stay.
 */
#include "config/map_names.h"

#include <exception>
#include <stdexcept>

#include "base/logging.h"
#include "base/system_files.h"
#include "base/utf8.h"
#include "config/json_text.h"
#include "config/paths.h"
#include "config/tesseract_lookup.h"

namespace config {
namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

} // namespace

std::vector<std::string> parse_map_names(std::string_view bytes) {
    // Checked up front because the JSON parser copies string bytes without looking at their
    // encoding.
    base::check_utf8(bytes);
    // The list is plain UTF-8; a byte-order mark is a character that JSON does not allow there.
    if (bytes.starts_with(UTF8_BOM)) {
        throw std::runtime_error("Unexpected UTF-8 BOM (decode using utf-8-sig): line 1 column 1 (char 0)");
    }
    nlohmann::ordered_json value = parse_json_text(bytes);
    if (!value.is_array()) {
        throw std::runtime_error("expected a JSON array of strings, found " + json_type_name(value));
    }
    std::vector<std::string> names;
    names.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // One element of another type rejects the whole list; the names gathered so far are
        // dropped with the exception.
        if (!value[i].is_string()) {
            throw std::runtime_error("expected a JSON array of strings, found " + json_type_name(value[i]) +
                                     " at index " + std::to_string(i));
        }
        names.push_back(value[i].get<std::string>());
    }
    return names;
}

std::vector<std::string> load_map_names(const std::filesystem::path& file) {
    try {
        return parse_map_names(base::read_file_bytes(file, MAP_NAMES_MAX_BYTES));
    } catch (const std::exception& e) {
        logging::log().warn("Could not load map names from {}: {} \u2014 map fuzzy-matching disabled",
                            path_to_utf8(file), e.what());
        return {};
    }
}

std::vector<std::string> load_map_names() {
    return load_map_names(resource_path({MAP_NAMES_FILE_NAME}));
}

} // namespace config
