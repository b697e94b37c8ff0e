#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Finding the Tesseract executable at start-up.
namespace config {

// The places tried after the configured path, in order. The third has LOCALAPPDATA expanded once, at
// program start; without the variable it keeps the "%LOCALAPPDATA%" text and names no file.
const std::array<std::filesystem::path, 3>& _DEFAULT_TESSERACT_PATHS();

// `text` with every "%LOCALAPPDATA%" replaced by `value`; unchanged when `value` is nothing.
std::string _expand_local_app_data(std::string_view text, const std::optional<std::string>& value);

// The full path of the program `name` on the executable search path (PATH), resolved as the system
// resolves a command name: every PATH entry in order, on Windows with each PATHEXT extension. Nothing
// when no entry holds it.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name);

// The copy of Tesseract shipped with the program: "tesseract" (on Windows "tesseract.exe") in the
// folder "tesseract" of the resource directory, beside its "tessdata". Nothing when it is not there.
std::optional<std::filesystem::path> find_shipped_tesseract();

// The Tesseract executable to use. `configured_path` (UTF-8, empty when none is configured) comes back
// unchanged when it names an existing regular file; when it names none, a WARNING line
// "Configured tesseract_path does not exist: {path}" and the search goes on with the default paths,
// then "tesseract" on the search path, then the shipped copy, so that a Tesseract the player installed
// always wins. Nothing when all of them fail. Never throws.
std::optional<std::filesystem::path> resolve_tesseract(std::string_view configured_path);

} // namespace config
