/*
 * Finds the Tesseract executable by trying candidates in a fixed order and returning the first
 * hit. resolve_tesseract drives the search: the configured path, the default install paths, the
 * search path, then the shipped copy. The default paths are computed once during static
 * initialisation and stay fixed, while the search path and the file checks are evaluated on each
 * call.
 */
#include "config/tesseract_lookup.h"

#include <system_error>

#include "base/logging.h"
#include "base/search_path.h"
#include "config/paths.h"

namespace config {
namespace {

// These are constexpr so that they are ready before make_default_paths runs, which happens during
// static initialisation.
constexpr std::string_view LOCAL_APP_DATA_TOKEN = "%LOCALAPPDATA%";
constexpr std::string_view TESSERACT_COMMAND = "tesseract";
// The program's own copy, in a folder of its own among the shipped files, beside its tessdata.
// EXPT_EXECUTABLE_SUFFIX is the platform's (".exe" on Windows), set in CMake.
constexpr std::string_view SHIPPED_TESSERACT_DIR = "tesseract";
constexpr std::string_view SHIPPED_TESSERACT_FILE = "tesseract" EXPT_EXECUTABLE_SUFFIX;

// The error_code overload makes a failed query, such as a denied folder, count as "not there"
// instead of throwing. A directory of the right name is refused, and a symbolic link is followed
// to its target.
bool is_existing_file(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::array<std::filesystem::path, 3> make_default_paths() {
    std::optional<std::string> local_app_data = base::detail::environment_value("LOCALAPPDATA");
    return {
        path_from_utf8(R"(C:\Program Files\Tesseract-OCR\tesseract.exe)"),
        path_from_utf8(R"(C:\Program Files (x86)\Tesseract-OCR\tesseract.exe)"),
        path_from_utf8(
            _expand_local_app_data(R"(%LOCALAPPDATA%\Programs\Tesseract-OCR\tesseract.exe)", local_app_data)),
    };
}

// Filled while the program starts, so a later change of the environment does not move the lookup.
const std::array<std::filesystem::path, 3> DEFAULT_PATHS_AT_START = make_default_paths();

} // namespace

// The array is filled by dynamic initialisation, so this must not be called from the initialiser
// of a global in another source file, which may run earlier.
const std::array<std::filesystem::path, 3>& _DEFAULT_TESSERACT_PATHS() {
    return DEFAULT_PATHS_AT_START;
}

std::string _expand_local_app_data(std::string_view text, const std::optional<std::string>& value) {
    std::string out(text);
    if (!value) {
        return out;
    }
    std::size_t at = 0;
    while ((at = out.find(LOCAL_APP_DATA_TOKEN, at)) != std::string::npos) {
        out.replace(at, LOCAL_APP_DATA_TOKEN.size(), *value);
        // Continues after the inserted text, so a value that itself contains the token is not
        // expanded again, which would never end. With the value "C:\U", "%LOCALAPPDATA%\x" becomes
        // "C:\U\x": the 14 characters of the token are replaced at 0 and the search resumes at 4.
        at += value->size();
    }
    return out;
}

std::optional<std::filesystem::path> find_on_search_path(std::string_view name) {
    std::vector<std::string> file_names = base::detail::command_file_names(std::string(name));
    // Directories form the outer loop, so an earlier directory wins with any of the file names
    // over a later directory holding the first one.
    for (const std::filesystem::path& dir : base::detail::search_directories()) {
        for (const std::string& file_name : file_names) {
            std::filesystem::path candidate = dir / path_from_utf8(file_name);
            if (base::detail::is_runnable(candidate)) {
                std::error_code ec;
                // A relative search path entry would give a result that depends on the current
                // directory, so the hit is made absolute now; if that fails, the candidate is
                // returned as found.
                std::filesystem::path full = std::filesystem::absolute(candidate, ec);
                return ec ? candidate : full;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_shipped_tesseract() {
    std::filesystem::path shipped = resource_path({SHIPPED_TESSERACT_DIR, SHIPPED_TESSERACT_FILE});
    if (!is_existing_file(shipped)) {
        return std::nullopt;
    }
    return shipped;
}

std::optional<std::filesystem::path> resolve_tesseract(std::string_view configured_path) {
    // An empty setting means none is configured and skips the warning as well as the check.
    if (!configured_path.empty()) {
        std::filesystem::path configured = path_from_utf8(configured_path);
        if (is_existing_file(configured)) {
            return configured;
        }
        // A bad configured path is only logged, so the player can still get a working Tesseract
        // from the later steps.
        logging::log().warn("Configured tesseract_path does not exist: {}", configured_path);
    }
    for (const std::filesystem::path& path : _DEFAULT_TESSERACT_PATHS()) {
        if (is_existing_file(path)) {
            return path;
        }
    }
    if (std::optional<std::filesystem::path> on_path = find_on_search_path(TESSERACT_COMMAND)) {
        return on_path;
    }
    // Last in the order, so its empty result is also the answer when every place has failed.
    return find_shipped_tesseract();
}

} // namespace config
