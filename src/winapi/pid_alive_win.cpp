#include "winapi/single_instance_lock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace winapi {

// Opening the process with the least access there is tells whether it exists; a process of
// another user, or an elevated one, still opens for limited query information. A process that has
// ended stays openable while any program holds a handle to it (the one that started it, a crash
// reporter), so one with an exit code is not running.
bool _pid_alive(long long pid) {
    if (pid <= 0 || pid > 0xFFFFFFFFLL) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    DWORD status = 0;
    const bool ended = GetExitCodeProcess(process, &status) && status != STILL_ACTIVE;
    CloseHandle(process);
    return !ended;
}

namespace {

// FILETIME as one number of 100-nanosecond steps.
ULONGLONG ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Two seconds: file systems of the FAT family keep last write times to that step, so a file that
// the owner wrote just after its start may carry a time slightly before that start.
constexpr ULONGLONG WRITE_TIME_STEP = 2ULL * 10'000'000ULL;

} // namespace

bool _pid_started_after(long long pid, const std::filesystem::path& file) {
    if (pid <= 0 || pid > 0xFFFFFFFFLL) {
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes)) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    const bool known = GetProcessTimes(process, &created, &exited, &kernel, &user) != 0;
    CloseHandle(process);
    return known && ticks(created) > ticks(attributes.ftLastWriteTime) + WRITE_TIME_STEP;
}

} // namespace winapi
