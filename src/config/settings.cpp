/*
 * Reads typed values out of the unchecked JSON mapping, falling back to one table of defaults. A
 * read goes through stored to find the key, then through a type check such as as_int or as_finite,
 * and takes setting_default when either step gives nothing. Regions and the theme are the
 * exceptions: they never consult the table on a read. The named getters at the end bind a key to
 * the typed getter that suits it.
 */
#include "config/settings.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace config {
namespace {

// The pointer refers into cfg itself, so it holds only until cfg is changed or destroyed. Null
// means the key is absent; a stored JSON null gives a valid pointer and is turned down later by
// the type checks. A cfg that is not an object reads as if it held no keys.
const Config* stored(const Config& cfg, std::string_view key) {
    if (!cfg.is_object()) {
        return nullptr;
    }
    auto it = cfg.find(key);
    return it == cfg.end() ? nullptr : &*it;
}

std::optional<int> as_int(const Config& value) {
    constexpr auto LOW = std::numeric_limits<int>::min();
    constexpr auto HIGH = std::numeric_limits<int>::max();
    // Unsigned comes before the general integer test, which is true for unsigned values too;
    // reading a huge unsigned number as int64_t could wrap it into the accepted range.
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(HIGH) ? std::nullopt : std::optional<int>(static_cast<int>(v));
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        return v < LOW || v > HIGH ? std::nullopt : std::optional<int>(static_cast<int>(v));
    }
    if (value.is_number_float()) {
        // The fraction is cut before the range check, so 2.9 gives 2, -2.9 gives -2 and
        // 2147483647.5 still fits. The check has to precede the cast, because converting a NaN or
        // an out-of-range double to int is undefined behaviour.
        double v = std::trunc(value.get<double>());
        if (std::isfinite(v) && v >= LOW && v <= HIGH) {
            return static_cast<int>(v);
        }
    }
    return std::nullopt;
}

std::optional<double> as_finite(const Config& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    double v = value.get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

} // namespace

const std::vector<SettingDefault>& setting_defaults() {
    // Built on the first call and kept until the program ends, so the references handed out by
    // setting_default stay valid. The type of each default matters: the typed getters convert it
    // with get, which throws when, say, setting_int falls back on a text default.
    static const std::vector<SettingDefault> table = {
        {"capture_region", nullptr, true}, {"map_region", nullptr, true},
        {"level_region", nullptr, true},   {"character_level", 1, true},
        {"poll_interval_sec", 1, true},    {"map_confirm_reads", 3, true},
        {"min_session_sec", 30, true},     {"window_x", 100, true},
        {"window_y", 100, true},           {"theme", "amber", true},
        {"tesseract_path", "", false},     {"game_window_title", "Velmorra", false},
        {"auto_map", false, false},
    };
    return table;
}

const Config& setting_default(std::string_view key) {
    for (const auto& entry : setting_defaults()) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    throw std::out_of_range("unknown configuration key: " + std::string(key));
}

const Config& DEFAULT_CONFIG() {
    static const Config defaults = [] {
        // Rows marked false are skipped, so tesseract_path, game_window_title and auto_map are not
        // in the result although setting_default knows them.
        Config d = Config::object();
        for (const auto& entry : setting_defaults()) {
            if (entry.in_default_config) {
                d[std::string(entry.key)] = entry.value;
            }
        }
        return d;
    }();
    return defaults;
}

// The table is searched only when the stored value is missing or unusable, so an unknown key
// throws std::out_of_range only in that case. The other getters that fall back on setting_default
// behave alike.
int setting_int(const Config& cfg, std::string_view key) {
    const Config* value = stored(cfg, key);
    if (auto v = value ? as_int(*value) : std::nullopt) {
        return *v;
    }
    return setting_default(key).get<int>();
}

double setting_number(const Config& cfg, std::string_view key) {
    const Config* value = stored(cfg, key);
    if (auto v = value ? as_finite(*value) : std::nullopt) {
        return *v;
    }
    return setting_default(key).get<double>();
}

// Only a JSON boolean counts: a stored 1 or "true" gives the default.
bool setting_bool(const Config& cfg, std::string_view key) {
    const Config* value = stored(cfg, key);
    return value && value->is_boolean() ? value->get<bool>() : setting_default(key).get<bool>();
}

std::string setting_text(const Config& cfg, std::string_view key) {
    const Config* value = stored(cfg, key);
    return value && value->is_string() ? value->get<std::string>() : setting_default(key).get<std::string>();
}

// No table lookup happens here, so a key the table lacks gives nothing instead of throwing.
std::optional<Region> setting_region(const Config& cfg, std::string_view key) {
    const Config* value = stored(cfg, key);
    return value ? region_from_json(*value) : std::nullopt;
}

int character_level(const Config& cfg) {
    return setting_int(cfg, "character_level");
}

double poll_interval_sec(const Config& cfg) {
    double seconds = setting_number(cfg, "poll_interval_sec");
    // A stored 0.5 is kept, while 0 or -2 gives the default of 1. NaN and infinity were already
    // replaced in setting_number.
    return seconds > 0 ? seconds : setting_default("poll_interval_sec").get<double>();
}

double min_session_sec(const Config& cfg) {
    return setting_number(cfg, "min_session_sec");
}

int window_x(const Config& cfg) {
    return setting_int(cfg, "window_x");
}

int window_y(const Config& cfg) {
    return setting_int(cfg, "window_y");
}

std::string tesseract_path(const Config& cfg) {
    return setting_text(cfg, "tesseract_path");
}

std::string game_window_title(const Config& cfg) {
    return setting_text(cfg, "game_window_title");
}

bool auto_map(const Config& cfg) {
    return setting_bool(cfg, "auto_map");
}

std::optional<Region> region(const Config& cfg, RegionKey key) {
    return setting_region(cfg, region_key_name(key));
}

std::optional<Region> capture_region(const Config& cfg) {
    return region(cfg, RegionKey::EXP);
}

std::optional<Region> map_region(const Config& cfg) {
    return region(cfg, RegionKey::MAP);
}

std::optional<Region> level_region(const Config& cfg) {
    return region(cfg, RegionKey::LEVEL);
}

std::string theme(const Config& cfg) {
    const Config* value = stored(cfg, "theme");
    // The fallback is deliberately not setting_default, whose row for this key says "amber".
    return value && value->is_string() ? value->get<std::string>() : "dark";
}

} // namespace config
