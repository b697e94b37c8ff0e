#include "base/directory_guard.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include <windows.h>

namespace base {
namespace {

// Folders cannot be locked on Windows, so a named mutex stands for the folder: its name carries a
// hash of the folder's full path (mutex names cannot hold backslashes).
std::wstring mutex_name(const std::filesystem::path& folder) {
    std::error_code ec;
    auto full = std::filesystem::absolute(folder, ec);
    std::wstring text = (ec ? folder : full).native();
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a
    for (wchar_t c : text) {
        hash ^= static_cast<std::uint64_t>(std::towlower(c));
        hash *= 1099511628211ULL;
    }
    wchar_t hex[17];
    swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return L"Local\\velmorra-exp-tracker-folder-" + std::wstring(hex);
}

} // namespace

DirectoryGuard::DirectoryGuard(const std::filesystem::path& folder) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name(folder).c_str());
    if (mutex == nullptr) {
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    // WAIT_ABANDONED: the last holder died holding it; the hold is ours all the same.
    DWORD result = WaitForSingleObject(mutex, 10000);
    held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

DirectoryGuard::~DirectoryGuard() {
    if (handle_ == -1) {
        return;
    }
    auto mutex = reinterpret_cast<HANDLE>(handle_);
    if (held_) {
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}

} // namespace base
