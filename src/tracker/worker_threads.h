#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tracker {

// The engine's worker threads. They are joined when the engine goes, so no worker is still inside
// a read when the process ends and the reader's process-wide state (read caches, the debug image
// writer, the templates) is destroyed. stop() also ends every pause at once, so joining waits for
// a read in progress at most.
class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `body` on a new thread. Threads that have ended are joined here, so a long session of
    // START and READ MAP clicks does not pile them up. Refused (std::logic_error) after stop().
    void spawn(std::function<void()> body);
    // Blocks the calling worker for `seconds`, or until stop(). False once stopped.
    bool sleep(double seconds);
    // Ends every pause, refuses new threads and joins the running ones. UI thread; not from a worker.
    void stop();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<bool> done; // written under mutex_
    };

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::list<Worker> workers_;
};

} // namespace tracker
