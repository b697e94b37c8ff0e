// prepare, segment, read-exp and read-level: the tracker's own reading code on saved images, or
// with "--chain reference" the plain reference chain, to check a reading the fast path gave.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command.h"
#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/preprocess.h"
#include "ocr/readers.h"
#include "ocr/reference/preparation.h"
#include "ocr/reference/reading.h"
#include "ocr/reference/segmentation.h"
#include "ocr/segmentation.h"
#include "ocr/templates.h"

namespace exp_ocr {
namespace {

namespace fs = std::filesystem;

// Turns the command-line text into a path and insists on a regular file before decoding, so a
// missing file or a folder ends in an error that quotes the name as typed. prepare, read-exp and
// read-level load their captures through here.
ocr::RgbImage read_capture(const std::string& name) {
    const fs::path path = config::path_from_utf8(name);
    if (!fs::is_regular_file(path)) {
        throw std::runtime_error("no such file: '" + name + "'");
    }
    return ocr::read_png_rgb(path, ocr::PREPARED_IMAGE_LIMITS);
}

// True for "--chain reference", false for "--chain fast" or no --chain.
bool reference_chain(const Args& args) {
    // An absent option is told apart from a given one: any given text other than the two known
    // words ends in a UsageError, while no option passes the check.
    const std::optional<std::string> chain = args.option("--chain");
    if (chain && *chain != "fast" && *chain != "reference") {
        throw UsageError("the chain must be fast or reference, got '" + *chain + "'");
    }
    // Comparing an empty optional with a string gives false, so a missing --chain selects the fast
    // chain without a separate test.
    return chain == "reference";
}

// The folder named by --templates, checked.
std::optional<fs::path> templates_dir(const Args& args) {
    const auto dir = args.option("--templates");
    if (!dir) {
        return std::nullopt;
    }
    const fs::path path = config::path_from_utf8(*dir);
    if (!fs::is_directory(path)) {
        throw std::runtime_error("no such templates folder: '" + *dir + "'");
    }
    return path;
}

// The templates named by --templates, else the program's own lookup.
void load_templates_for(const Args& args) {
    // The fast readers take no template argument, so read_exp and read_level must call this before
    // they read. The reference chain instead passes its own TemplateSet along.
    if (const auto dir = templates_dir(args)) {
        ocr::load_templates_from(*dir);
    } else {
        ocr::load_templates();
    }
}

// Prints one JSON object on a line. An empty value becomes the bare word null, not a quoted
// string, and the raw text goes through the JSON library so that quotes and backslashes in it are
// escaped. A value of 1234 with raw text 1234[ gives {"value": 1234, "raw": "1234["}.
template <typename Value>
void print_reading(const std::optional<Value>& value, const std::string& raw) {
    const std::string value_text = value ? std::to_string(*value) : "null";
    std::cout << "{\"value\": " << value_text << ", \"raw\": " << nlohmann::json(raw).dump() << "}\n";
}

int prepare(const Args& args) {
    args.expect_positional(3);
    const std::string& kind = args.positional()[0];
    // The later choices treat whatever is neither exp nor level as map, so this check is what
    // keeps a mistyped kind from being prepared as a map. A new kind needs a branch in both chains
    // as well as a place here.
    if (kind != "exp" && kind != "level" && kind != "map") {
        throw UsageError("the kind must be exp, level or map, got '" + kind + "'");
    }
    const bool reference = reference_chain(args);
    const ocr::RgbImage capture = read_capture(args.positional()[1]);
    ocr::GrayImage prepared;
    if (reference) {
        prepared = kind == "exp"     ? ocr::reference::prepare_exp(capture)
                   : kind == "level" ? ocr::reference::prepare_level(capture)
                                     : ocr::reference::prepare_map(capture);
        // The debug image is named after the kind, as in level_preprocessed, matching the names
        // read_exp and read_level use on their reference paths.
        ocr::_save_debug(prepared, kind + "_preprocessed");
    } else {
        prepared = kind == "exp"     ? ocr::preprocess_image(capture)
                   : kind == "level" ? ocr::preprocess_level_image(capture)
                                     : ocr::preprocess_map_image(capture);
    }
    ocr::write_png_gray(prepared, config::path_from_utf8(args.positional()[2]));
    return 0;
}

int segment(const Args& args) {
    args.expect_positional(2);
    // The upper bound of 1,000,000 keeps the option's value within int, so the cast loses nothing.
    const int min_width =
        static_cast<int>(args.integer_option("--min-width", 1, 1'000'000).value_or(ocr::_SEG_MIN_WIDTH));
    const std::string& input = args.positional()[0];
    if (!fs::is_regular_file(config::path_from_utf8(input))) {
        throw std::runtime_error("no such file: '" + input + "'");
    }
    // The input here is an already prepared gray image, such as prepare writes, not a colour
    // capture, which is why read_capture is not used.
    const ocr::GrayImage prepared =
        ocr::read_png_gray(config::path_from_utf8(input), ocr::PREPARED_IMAGE_LIMITS);
    const fs::path out_dir = config::path_from_utf8(args.positional()[1]);
    fs::create_directories(out_dir);
    const auto segments = reference_chain(args) ? ocr::reference::segment_exp_image(prepared, min_width)
                                                : ocr::segment_exp_image(prepared, min_width);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        char name[32];
        // Numbers are padded to three digits, giving 000.png, 001.png and so on, so sorting by
        // name keeps the segment order up to 999.png. The buffer holds even the longest 64-bit
        // index: 20 digits, the extension and the terminator.
        std::snprintf(name, sizeof name, "%03zu.png", i);
        ocr::write_png_gray(segments[i], out_dir / name);
    }
    return 0;
}

// Two options share a word: --reference N hands the reader a number, while "--chain reference"
// selects the other chain. They are independent, and the number is passed on in both chains.
int read_exp(const Args& args) {
    args.expect_positional(1);
    std::optional<std::int64_t> reference;
    // Without the option the optional stays empty, which is distinct from a given 0.
    if (const auto value = args.integer_option("--reference", 0, std::numeric_limits<long long>::max())) {
        reference = *value;
    }
    // The chain is settled before the image is opened, so a bad --chain is reported ahead of any
    // trouble with the file.
    const bool plain = reference_chain(args);
    const ocr::RgbImage capture = read_capture(args.positional()[0]);
    // The reference path does each stage openly and returns early: load the digits, prepare the
    // capture, save the debug image, read. It never calls load_templates_for.
    if (plain) {
        const ocr::TemplateSet digits =
            ocr::reference::load_template_set(ocr::TemplateKind::Exp, templates_dir(args));
        const ocr::GrayImage prepared = ocr::reference::prepare_exp(capture);
        ocr::_save_debug(prepared, "exp_preprocessed");
        const auto [value, raw] = ocr::reference::read_exp(prepared, digits, reference);
        print_reading(value, raw);
        return 0;
    }
    load_templates_for(args);
    const auto [value, raw] = ocr::read_exp_capture(capture, reference);
    print_reading(value, raw);
    return 0;
}

// Follows the same two paths as read_exp with the Level templates, but takes no reference number.
int read_level(const Args& args) {
    args.expect_positional(1);
    const bool plain = reference_chain(args);
    const ocr::RgbImage capture = read_capture(args.positional()[0]);
    if (plain) {
        const ocr::TemplateSet levels =
            ocr::reference::load_template_set(ocr::TemplateKind::Level, templates_dir(args));
        const ocr::GrayImage prepared = ocr::reference::prepare_level(capture);
        ocr::_save_debug(prepared, "level_preprocessed");
        const auto [value, raw] = ocr::reference::read_level(prepared, levels);
        print_reading(value, raw);
        return 0;
    }
    load_templates_for(args);
    const auto [value, raw] = ocr::read_level_capture(capture);
    print_reading(value, raw);
    return 0;
}

} // namespace

// The option names listed for a command must agree with those its function asks for and with its
// usage text. The functions here never look up --debug-dir themselves.
std::vector<Command> reading_commands() {
    return {
        {"prepare",
         "exp|level|map CAPTURE.png OUT.png [--chain fast|reference] [--debug-dir DIR]",
         {"--chain", "--debug-dir"},
         &prepare},
        {"segment",
         "PREPARED.png OUT_DIR [--min-width N] [--chain fast|reference]",
         {"--min-width", "--chain"},
         &segment},
        {"read-exp",
         "CAPTURE.png [--templates DIR] [--reference N] [--chain fast|reference] [--debug-dir DIR]",
         {"--templates", "--reference", "--chain", "--debug-dir"},
         &read_exp},
        {"read-level",
         "CAPTURE.png [--templates DIR] [--chain fast|reference] [--debug-dir DIR]",
         {"--templates", "--chain", "--debug-dir"},
         &read_level},
    };
}

} // namespace exp_ocr
