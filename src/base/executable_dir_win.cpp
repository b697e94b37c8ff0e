/*
 * Asks Windows for the running program's path, doubling the buffer until it fits, and returns the
 * parent folder.
 */
#include "base/executable_dir.h"

#include <string>

#include <windows.h>

namespace base {

std::filesystem::path executable_dir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return std::filesystem::current_path();
        }
        // A truncated path returns the full buffer size.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace base
