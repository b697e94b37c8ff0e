// read-map and match-map: the map-name reader on saved captures and on text, printing
// {"name": "...", "matched": true|false}.
#include "map_commands.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/system_files.h"
#include "config/map_names.h"
#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "ocr/map_name_reader.h"
#include "ocr/png_io.h"

namespace exp_ocr {
namespace {

namespace fs = std::filesystem;

// The list named by --names, else the shipped one. A list the user names must load; the shipped one
// behaves as in the tracker (a warning, and no snapping).
std::vector<std::string> names_for(const Args& args) {
    const std::optional<std::string> file = args.option("--names");
    if (!file) {
        return config::load_map_names();
    }
    try {
        return config::parse_map_names(base::read_file_bytes(config::path_from_utf8(*file)));
    } catch (const std::exception& e) {
        throw std::runtime_error("Could not load map names from " + *file + ": " + e.what());
    }
}

void print_map_reading(const ocr::MapReading& reading) {
    // ASCII only, so any console shows it whole.
    const std::string name = nlohmann::json(reading.first).dump(-1, ' ', true);
    std::cout << "{\"name\": " << name << ", \"matched\": " << (reading.second ? "true" : "false") << "}\n";
}

int read_map(const Args& args) {
    args.expect_positional(1);
    const std::string& input = args.positional()[0];
    if (!fs::is_regular_file(config::path_from_utf8(input))) {
        throw std::runtime_error("no such file: '" + input + "'");
    }
    const std::vector<std::string> names = names_for(args);
    const ocr::RgbImage capture =
        ocr::read_png_rgb(config::path_from_utf8(input), ocr::PREPARED_IMAGE_LIMITS);
    if (const std::optional<fs::path> tesseract = config::resolve_tesseract("")) {
        ocr::set_tesseract_path(*tesseract);
    }
    print_map_reading(ocr::read_map_capture(capture, names));
    return 0;
}

int match_map(const Args& args) {
    args.expect_positional(1);
    print_map_reading(ocr::parse_map_from_text(args.positional()[0], names_for(args)));
    return 0;
}

} // namespace

std::vector<Command> map_commands() {
    return {
        {"read-map", "CAPTURE.png [--names FILE] [--debug-dir DIR]", {"--names", "--debug-dir"}, &read_map},
        {"match-map", "TEXT [--names FILE]", {"--names"}, &match_map},
    };
}

} // namespace exp_ocr
