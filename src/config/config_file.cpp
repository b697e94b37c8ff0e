#include "config/config_file.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "base/logging.h"
#include "base/system_files.h"
#include "base/utf8.h"
#include "config/json_text.h"
#include "config/paths.h"

namespace config {
namespace {

// The file's text as UTF-8. The program writes pure ASCII, which every code page reads the same;
// a file edited by hand is taken as UTF-8 when it is well-formed UTF-8 (what Windows' Notepad
// saves), and only otherwise in the system's default code page.
std::string config_text(const std::string& bytes) {
    try {
        base::check_utf8(bytes);
        return bytes;
    } catch (const std::runtime_error&) {
        return base::decode_default_code_page(bytes);
    }
}

// The text of the file, or a description of why it cannot be used as the configuration.
Config read_config_file(const std::filesystem::path& file) {
    std::string text = config_text(base::read_file_bytes(file, CONFIG_MAX_BYTES));
    Config cfg = parse_json_text(text);
    if (!cfg.is_object()) {
        throw std::runtime_error("the top-level value is " + json_type_name(cfg) + ", not an object");
    }
    return cfg;
}

DamagedFile move_aside(const std::filesystem::path& file, const std::string& error) {
    auto backup = writable_path({CONFIG_CORRUPT_NAME});
    try {
        base::replace_file(file, backup);
    } catch (const std::exception&) {
        logging::log().error("Config file was unreadable ({}) and backup failed", error);
        return DamagedFile::NOT_KEPT;
    }
    logging::log().error("Config file was unreadable ({}); backed up to {}", error, CONFIG_CORRUPT_NAME);
    return DamagedFile::KEPT;
}

} // namespace

LoadedConfig load_config_reporting_damage() {
    auto file = writable_path({CONFIG_FILE_NAME});
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return {DEFAULT_CONFIG()};
    }
    LoadedConfig loaded{Config::object()};
    try {
        loaded.cfg = read_config_file(file);
    } catch (const std::exception& e) {
        loaded.damaged = move_aside(file, e.what());
        loaded.cfg = Config::object();
    }
    for (const auto& [key, value] : DEFAULT_CONFIG().items()) {
        if (!loaded.cfg.contains(key)) {
            loaded.cfg[key] = value;
        }
    }
    return loaded;
}

Config load_config() {
    return load_config_reporting_damage().cfg;
}

void save_config(const Config& cfg) {
    std::string text = dump_json_text(cfg);
    std::string_view line_break = base::native_line_break();
    if (line_break != "\n") {
        // Texts are escaped, so every '\n' in the dump is a line break of the layout.
        std::string converted;
        converted.reserve(text.size() + text.size() / 8);
        for (char c : text) {
            if (c == '\n') {
                converted += line_break;
            } else {
                converted += c;
            }
        }
        text = std::move(converted);
    }
    if (text.size() > CONFIG_MAX_BYTES) {
        // The next start would refuse it and reset every setting.
        throw std::runtime_error("the configuration would be " + std::to_string(text.size()) +
                                 " bytes, more than the " + std::to_string(CONFIG_MAX_BYTES) +
                                 " bytes a configuration file may have; remove keys added by hand");
    }
    base::write_file_atomically(writable_path({CONFIG_FILE_NAME}), text);
}

} // namespace config
