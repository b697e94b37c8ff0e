#pragma once

#include <string>

// This test program started again as another process, for windows that are not ours and for
// process ids that have ended. The handles are kept as void* to keep <windows.h> out.
class ForeignProcess {
public:
    // Shows a window titled `title` in a new process and brings it to the foreground; returns
    // once the window is up. Throws std::runtime_error when the process cannot be started.
    static ForeignProcess with_window(const std::string& title);
    // The id of a process that was started and has ended, once the system has let go of it.
    static long long ended_process_id();
    // A process that has taken the single-instance lock in `folder` and holds it until it is ended
    // (by crash() or its destructor, without a release). Throws std::runtime_error when
    // it cannot start or is refused the lock.
    static ForeignProcess holding_lock(const std::string& folder);
    // Starts a process that tries the lock in `folder` and ends without releasing it: true when
    // it took the lock. `id` receives its process id.
    static bool takes_lock(const std::string& folder, long long& id);

    ~ForeignProcess();
    ForeignProcess(ForeignProcess&& other) noexcept;
    ForeignProcess(const ForeignProcess&) = delete;
    ForeignProcess& operator=(const ForeignProcess&) = delete;
    ForeignProcess& operator=(ForeignProcess&&) = delete;

    long long id() const { return id_; }
    // Ends the process at once, as a crash would, and waits until it has ended; the handle stays
    // open, as the program that started it may keep it.
    void crash() const;

private:
    ForeignProcess(void* process, long long id) : process_(process), id_(id) {}
    void* process_ = nullptr;
    long long id_ = 0;
};

// The entry of the second process; main() calls it when the program was started by
// ForeignProcess. Returns the exit status, or -1 when the arguments do not ask for it.
int run_as_foreign_process(int argc, char** argv);
