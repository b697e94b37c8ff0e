#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Where files live. Everything the program writes goes to the writable directory (the
// executable's folder); shipped read-only files are found in the resource directory, by
// default the same folder.
namespace config {

// Fixes both bases; tests and tools call this before anything reads a path.
void set_directories(const std::filesystem::path& writable, const std::filesystem::path& resource);
void set_resource_dir(const std::filesystem::path& resource);

const std::filesystem::path& writable_dir();
const std::filesystem::path& resource_dir();

// Pure path arithmetic: the base joined with the parts, in order.
std::filesystem::path resource_path(std::initializer_list<std::string_view> parts = {});
std::filesystem::path writable_path(std::initializer_list<std::string_view> parts = {});

// A path from UTF-8 text, and back. The configuration, the log and every message hold UTF-8; on
// Windows the path itself is UTF-16, and its narrow form (path::string()) is in the ANSI code
// page, which cannot hold every name and throws for the rest, so it is never used there.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// "icon.ico" in the resource directory, else in the writable directory, else nothing.
std::optional<std::filesystem::path> get_icon_path();

// Fixed file names under their bases.
inline constexpr std::string_view CONFIG_FILE_NAME = "exp_tracker_config.json";
inline constexpr std::string_view CONFIG_CORRUPT_NAME = "exp_tracker_config.json.corrupt";
inline constexpr std::string_view LOCK_FILE_NAME = "exp_tracker.lock";
inline constexpr std::string_view LOG_FILE_NAME = "exp_tracker.log";
inline constexpr std::string_view DEBUG_DIR_NAME = "debug_images";
inline constexpr std::string_view SESSIONS_CSV_NAME = "exp_sessions.csv";
inline constexpr std::string_view SESSION_JOURNAL_NAME = "exp_sessions_open.json";
inline constexpr std::string_view TEMPLATE_DIR_NAME = "templates";
inline constexpr std::string_view MAP_NAMES_FILE_NAME = "map_names.json";
inline constexpr std::string_view EXP_TABLE_FILE_NAME = "exp_table.json";
inline constexpr std::string_view ICON_FILE_NAME = "icon.ico";

} // namespace config
