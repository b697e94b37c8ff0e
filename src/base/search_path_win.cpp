// Command lookup as Windows resolves a command name on PATH: each entry in order, with each PATHEXT
// extension. The current directory is not searched, so a file dropped there cannot stand in for the
// engine.
#include "base/search_path.h"
#include "base/wide_text.h"

#include <cstdlib>
#include <system_error>

#include <windows.h>

namespace base::detail {
namespace {

std::optional<std::wstring> wide_environment_value(const wchar_t* name) {
    DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring value(size, L'\0');
    DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return value;
}

std::vector<std::wstring> split(const std::wstring& text) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L';', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring part = text.substr(start, end - start);
        // Entries are sometimes quoted because they hold a semicolon or spaces.
        if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"') {
            part = part.substr(1, part.size() - 2);
        }
        if (!part.empty()) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<std::string> environment_value(const char* name) {
    std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    std::optional<std::wstring> value = wide_environment_value(wide_name.c_str());
    if (!value) {
        return std::nullopt;
    }
    return utf8_from_wide(*value);
}

std::vector<std::string> command_file_names(const std::string& name) {
    std::wstring extensions = wide_environment_value(L"PATHEXT").value_or(L".COM;.EXE;.BAT;.CMD");
    std::vector<std::string> names;
    for (const std::wstring& extension : split(extensions)) {
        names.push_back(name + utf8_from_wide(extension));
    }
    return names;
}

std::vector<std::filesystem::path> search_directories() {
    std::vector<std::filesystem::path> dirs;
    if (std::optional<std::wstring> path = wide_environment_value(L"PATH")) {
        for (const std::wstring& entry : split(*path)) {
            dirs.emplace_back(entry);
        }
    }
    return dirs;
}

bool is_runnable(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec) && !std::filesystem::is_directory(file, ec);
}

} // namespace base::detail
