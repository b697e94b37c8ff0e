#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/region.h"

// The one place that knows every configuration key and its default, and how a value is read.
//
// The mapping itself stays plain JSON (its bytes must round-trip), and values are not checked when
// the file is loaded. So every read goes through a getter below: it returns the stored value when
// it has the key's type and the key's default otherwise (missing key, wrong type, out of range).
//
// Adding a key: add a row to the table in settings.cpp (its default, and whether a file written
// from defaults holds it), then a named getter here built on the typed getters.
namespace config {

struct SettingDefault {
    std::string_view key;
    Config value;
    // Part of DEFAULT_CONFIG: added by the load when missing and written to a fresh file. Optional
    // keys are only ever in the file when the user put them there.
    bool in_default_config;
};

// Every known key with its default; the keys of DEFAULT_CONFIG come first, in its order.
const std::vector<SettingDefault>& setting_defaults();

// The default of a known key. Throws std::out_of_range for a key that is not in the table.
const Config& setting_default(std::string_view key);

// Typed reads of a known key; each falls back to the key's default.
// An integer, or a finite real number cut toward zero; values outside int give the default.
int setting_int(const Config& cfg, std::string_view key);
// Any finite number.
double setting_number(const Config& cfg, std::string_view key);
bool setting_bool(const Config& cfg, std::string_view key);
std::string setting_text(const Config& cfg, std::string_view key);
// A region key: the region it holds, or nothing for null, {} or a malformed value. Region keys
// default to "not set", so any key may be read this way (a key chosen at run time, for example).
std::optional<Region> setting_region(const Config& cfg, std::string_view key);

// The keys the program reads, by name.
int character_level(const Config& cfg);        // 1
double poll_interval_sec(const Config& cfg);   // 1; zero and negative numbers give it too
double min_session_sec(const Config& cfg);     // 30
int window_x(const Config& cfg);               // 100
int window_y(const Config& cfg);               // 100
std::string tesseract_path(const Config& cfg); // "" (none configured)
std::string game_window_title(const Config& cfg);
// Whether map changes are read while tracking; only a stored true turns it on.
bool auto_map(const Config& cfg); // false
std::optional<Region> region(const Config& cfg, RegionKey key);
std::optional<Region> capture_region(const Config& cfg);
std::optional<Region> map_region(const Config& cfg);
std::optional<Region> level_region(const Config& cfg);
// The palette name. A missing or non-text value reads as "dark": a name of no palette gives the
// dark palette. (A fresh file holds the default "amber"; the load adds it when missing.)
std::string theme(const Config& cfg);

} // namespace config
