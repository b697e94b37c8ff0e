/*
 * Runs this test program a second time, so that tests can meet a window, a lock or a process id
 * belonging to another process. The parent side passes a flag, a title or folder and, for the
 * roles that stay alive, the name of an event; run_as_foreign_process picks the role by the flag
 * in the child. The child sets the event once its window is up or its lock is taken, and only then
 * does the parent return a ForeignProcess. That object owns the process handle and ends the child
 * when destroyed.
 */
#include "foreign_process.h"
#include "base/wide_text.h"
#include "config/paths.h"
#include "winapi/single_instance_lock.h"

#include "test_window.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr const char* WINDOW_FLAG = "--foreign-window";
constexpr const char* EXIT_FLAG = "--exit-at-once";
constexpr const char* HOLD_LOCK_FLAG = "--hold-lock";
constexpr const char* TAKE_LOCK_FLAG = "--take-lock";
// Differs from the other exit statuses of the child (0, 2, 3 and -1), so a refusal is not mistaken
// for a taken lock.
constexpr int LOCK_TAKEN = 7;

std::wstring own_path() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

PROCESS_INFORMATION start(const std::wstring& arguments) {
    // Kept in a modifiable string because CreateProcessW may write to its command line; the quotes
    // keep a path with spaces together as argv[0].
    std::wstring command = L"\"" + own_path() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Wine now and then refuses a start with ERROR_INTERNAL_ERROR while another program of the
    // same server starts; the next try goes through.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &info)) {
            break;
        }
        const DWORD error = GetLastError();
        // Only this one error is tried again, five attempts in all; any other error throws at
        // once.
        if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
            throw std::runtime_error("CreateProcessW failed: " + std::to_string(error));
        }
    }
    // Only the process handle is left open, and the caller has to close it.
    CloseHandle(info.hThread);
    return info;
}

// Starts this program with `flag`, `argument` and the name of an event it sets once it is ready,
// and waits for that event; `doing` says what it failed to do when it ends first.
PROCESS_INFORMATION start_and_wait_ready(const char* flag, const std::string& argument,
                                         const wchar_t* event_prefix, const char* doing) {
    const std::wstring ready_name = event_prefix + std::to_wstring(GetCurrentProcessId());
    // Created before the child starts, so that the child can open it by name. It is a manual-reset
    // event and stays set if the child signals before the wait below begins.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str());
    const PROCESS_INFORMATION info =
        start(base::wide_from_utf8(flag) + L" \"" + base::wide_from_utf8(argument) + L"\" " + ready_name);
    // The event comes first, so WAIT_OBJECT_0 means ready, even if the child has ended as well. A
    // child that is refused the lock returns 3 without signalling: the wait then gives 1 and the
    // message ends in "(wait 1, exit status 3)".
    HANDLE both[] = {ready, info.hProcess};
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 30000);
    CloseHandle(ready);
    if (woke != WAIT_OBJECT_0) {
        DWORD status = 0;
        // Read before TerminateProcess, which would set the status of a child that is still
        // running to 0.
        GetExitCodeProcess(info.hProcess, &status);
        TerminateProcess(info.hProcess, 0);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hProcess);
        throw std::runtime_error(std::string("the second process did not ") + doing + " (wait " +
                                 std::to_string(woke) + ", exit status " + std::to_string(status) + ")");
    }
    return info;
}

} // namespace

ForeignProcess ForeignProcess::with_window(const std::string& title) {
    const PROCESS_INFORMATION info =
        start_and_wait_ready(WINDOW_FLAG, title, L"ExptForeignReady_", "show its window");
    return ForeignProcess(info.hProcess, info.dwProcessId);
}

long long ForeignProcess::ended_process_id() {
    const PROCESS_INFORMATION info = start(base::wide_from_utf8(EXIT_FLAG));
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hProcess);
    // Windows frees the id with the last handle; Wine a moment later, on its server's time.
    wait_until([&info] {
        // The probe's own handle would keep the id in use, so each round closes it before the next
        // try.
        HANDLE again = OpenProcess(SYNCHRONIZE, FALSE, info.dwProcessId);
        if (again != nullptr) {
            CloseHandle(again);
        }
        return again == nullptr;
    });
    return info.dwProcessId;
}

ForeignProcess ForeignProcess::holding_lock(const std::string& folder) {
    const PROCESS_INFORMATION info =
        start_and_wait_ready(HOLD_LOCK_FLAG, folder, L"ExptLockHeld_", "take the lock");
    return ForeignProcess(info.hProcess, info.dwProcessId);
}

bool ForeignProcess::takes_lock(const std::string& folder, long long& id) {
    const PROCESS_INFORMATION info =
        start(base::wide_from_utf8(TAKE_LOCK_FLAG) + L" \"" + base::wide_from_utf8(folder) + L"\"");
    id = info.dwProcessId;
    WaitForSingleObject(info.hProcess, 30000);
    DWORD status = 0;
    // The open handle keeps the exit status readable after the process has ended.
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hProcess);
    return status == LOCK_TAKEN;
}

void ForeignProcess::crash() const {
    TerminateProcess(static_cast<HANDLE>(process_), 9);
    WaitForSingleObject(static_cast<HANDLE>(process_), 10000);
}

ForeignProcess::ForeignProcess(ForeignProcess&& other) noexcept : process_(other.process_), id_(other.id_) {
    // Leaves the destructor of the moved-from object nothing to end or close.
    other.process_ = nullptr;
}

ForeignProcess::~ForeignProcess() {
    if (process_ != nullptr) {
        TerminateProcess(static_cast<HANDLE>(process_), 0);
        // TerminateProcess does not wait for the end; without this the child's window could still
        // be there when the next test starts.
        WaitForSingleObject(static_cast<HANDLE>(process_), 10000);
        CloseHandle(static_cast<HANDLE>(process_));
    }
}

int run_as_foreign_process(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == EXIT_FLAG) {
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == TAKE_LOCK_FLAG) {
        config::set_directories(argv[2], argv[2]);
        // Returns without a release, which leaves the lock as a crashed instance would.
        return winapi::acquire_single_instance_lock() ? LOCK_TAKEN : 0;
    }
    if (argc >= 4 && std::string(argv[1]) == HOLD_LOCK_FLAG) {
        config::set_directories(argv[2], argv[2]);
        if (!winapi::acquire_single_instance_lock()) {
            // The event stays unset, so the parent's wait ends on the process handle and it
            // throws.
            return 3;
        }
        HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, base::wide_from_utf8(argv[3]).c_str());
        if (held != nullptr) {
            SetEvent(held);
            CloseHandle(held);
        }
        // Held until the test ends it; the limit only guards against a test that never does.
        Sleep(120000);
        return 0;
    }
    if (argc < 4 || std::string(argv[1]) != WINDOW_FLAG) {
        return -1;
    }
    TestWindow::Options options;
    options.title = argv[2];
    options.class_name = "ExptForeignWindow";
    options.left = 700;
    options.top = 500;
    std::unique_ptr<TestWindow> window;
    try {
        window = std::make_unique<TestWindow>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "second process: %s\n", e.what());
        return 2;
    }
    // Comes before the event, so the parent does not go on until the request has been made.
    window->bring_to_foreground();
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, base::wide_from_utf8(argv[3]).c_str());
    if (ready != nullptr) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    // Lives until the test ends it; the limit only guards against a test that never does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        // The window belongs to this thread, so its messages are handled only here; without this,
        // a message sent from the parent would block.
        pump_messages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
