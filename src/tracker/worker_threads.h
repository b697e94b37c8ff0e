#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tracker {

// The engine's worker threads. stop() ends every pause at once and waits a short, fixed time for
// the threads still inside a read; one that is still reading then is let go and ends on its own.
// Such a thread holds the shared part below, so nothing it touches is freed before it ends.
class WorkerThreads {
public:
    // How long the engine's end waits for a worker still inside a read (an EXP read takes some
    // milliseconds, and a map read's Tesseract is ended before the wait).
    static constexpr std::chrono::milliseconds STOP_WAIT{1000};

    WorkerThreads();
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `body` on a new thread. Threads that have ended are joined here, so a long session of
    // START and READ MAP clicks does not pile them up. Refused (std::logic_error) after stop().
    // Any thread.
    void spawn(std::function<void()> body);
    // Blocks the calling worker for `seconds`, or until stop(). False once stopped.
    bool sleep(double seconds);
    // spawn() and sleep() as functions that stay safe to call after this object is gone (they
    // refuse and return at once then), for workers that outlive it.
    std::function<void(std::function<void()>)> spawner() const;
    std::function<void(double)> sleeper() const;
    // Ends every pause, refuses new threads and waits up to `limit` for the running ones to end;
    // those still running then are let go. Returns how many were let go. UI thread; not from a
    // worker.
    int stop(std::chrono::milliseconds limit = STOP_WAIT);

    // Threads of every WorkerThreads of the process that have not ended yet: the entry point does
    // not run the process's clean-up while one of them may still use what it frees.
    static int running_anywhere();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace tracker
