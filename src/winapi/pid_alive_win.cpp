#include "winapi/single_instance_lock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace winapi {

// Opening the process with the least access there is tells whether it exists; a process of
// another user, or an elevated one, still opens for limited query information.
bool _pid_alive(long long pid) {
    if (pid <= 0 || pid > 0xFFFFFFFFLL) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    CloseHandle(process);
    return true;
}

} // namespace winapi
