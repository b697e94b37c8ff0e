#include "winapi/process_setup.h"

#include "base/logging.h"

#include <cstdint>
#include <stdexcept>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace winapi {
namespace {

// Per-monitor aware, version 2 (DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2), passed as a
// pointer-sized value.
constexpr std::intptr_t AWARENESS_CONTEXT_PER_MONITOR_V2 = -4;
constexpr int PROCESS_PER_MONITOR_DPI_AWARE = 2;
constexpr int PROCESS_SYSTEM_DPI_AWARE = 1;
constexpr DWORD BELOW_NORMAL_PRIORITY = 0x4000;

using SetContextFn = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFn = HRESULT(WINAPI*)(int);

// The function of a system library, looked up at run time: older Windows lacks the newer calls.
// The library stays loaded for the life of the process, as the setting does.
FARPROC find_function(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryW(library);
    if (module == nullptr) {
        return nullptr;
    }
    return GetProcAddress(module, name);
}

// Each step is carried out when its library and function exist; the first one carried out ends
// the chain. What the call returns is not looked at: a refusal usually means the awareness was
// fixed already (by a manifest, or by Wine, which reports every process as aware).
bool set_dpi_awareness() {
    if (auto fn = reinterpret_cast<SetContextFn>(
            reinterpret_cast<void*>(find_function(L"user32.dll", "SetProcessDpiAwarenessContext")))) {
        fn(reinterpret_cast<HANDLE>(AWARENESS_CONTEXT_PER_MONITOR_V2));
        return true;
    }
    for (const int awareness : {PROCESS_PER_MONITOR_DPI_AWARE, PROCESS_SYSTEM_DPI_AWARE}) {
        if (auto fn = reinterpret_cast<SetAwarenessFn>(
                reinterpret_cast<void*>(find_function(L"shcore.dll", "SetProcessDpiAwareness")))) {
            fn(awareness);
            return true;
        }
    }
    return false;
}

} // namespace

void init_process() {
    if (!set_dpi_awareness()) {
        logging::log().warn("Could not set DPI awareness; coordinates may be wrong on HiDPI");
    }
    try {
        if (!SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY)) {
            // The result is not acted on; the DEBUG line only says why when someone looks.
            throw std::runtime_error("SetPriorityClass failed with Windows error " +
                                     std::to_string(GetLastError()));
        }
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::debug, "Could not lower process priority", e);
    }
}

} // namespace winapi
