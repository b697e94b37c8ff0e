/*
 * Builds paths under two base directories, one for writing and one for shipped files. Both sit in
 * one static object that starts as the executable's directory and that the setters overwrite
 * without a lock, so they must run before other threads use paths.
 */
#include "config/paths.h"
#include "base/executable_dir.h"

#include <mutex>
#include <system_error>

namespace config {
namespace {

struct Bases {
    std::filesystem::path writable;
    std::filesystem::path resource;
};

// Filled on the first call, so it does not depend on the order in which statics are initialised.
Bases& bases() {
    static Bases b = [] {
        auto dir = base::executable_dir();
        return Bases{dir, dir};
    }();
    return b;
}

std::filesystem::path join(const std::filesystem::path& base, std::initializer_list<std::string_view> parts) {
    auto p = base;
    for (auto part : parts) {
        // An absolute part would replace everything joined before it, so parts must be relative.
        p /= std::filesystem::u8path(part);
    }
    return p;
}

// The error_code form does not throw for a failed lookup; it counts as absent.
bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

} // namespace

void set_directories(const std::filesystem::path& writable, const std::filesystem::path& resource) {
    bases() = Bases{writable, resource};
}

void set_resource_dir(const std::filesystem::path& resource) {
    bases().resource = resource;
}

const std::filesystem::path& writable_dir() {
    return bases().writable;
}
const std::filesystem::path& resource_dir() {
    return bases().resource;
}

std::filesystem::path resource_path(std::initializer_list<std::string_view> parts) {
    return join(bases().resource, parts);
}

std::filesystem::path writable_path(std::initializer_list<std::string_view> parts) {
    return join(bases().writable, parts);
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::optional<std::filesystem::path> get_icon_path() {
    // The resource directory comes first, so its icon wins when both have one.
    for (const auto& p : {resource_path({ICON_FILE_NAME}), writable_path({ICON_FILE_NAME})}) {
        if (is_file(p)) {
            return p;
        }
    }
    return std::nullopt;
}

} // namespace config
