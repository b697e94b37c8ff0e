/*
 * Runs worker bodies on threads that are joined either by a later spawn or by stop. One mutex
 * guards the worker list, the done flags and the stop flag, and the condition variable lets stop
 * end a pause early.
 */
#include "tracker/worker_threads.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "base/logging.h"

namespace tracker {

WorkerThreads::~WorkerThreads() {
    stop();
}

void WorkerThreads::spawn(std::function<void()> body) {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            throw std::logic_error("the worker threads are stopped");
        }
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (*it->done) {
                // Only moved out here; the join waits until the lock is released, so it holds up
                // no other worker.
                ended.push_back(std::move(it->thread));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<bool>(false);
        std::thread thread([this, done, body = std::move(body)] {
            // An exception leaving a thread function would terminate the process, so it is logged
            // here instead.
            try {
                body();
            } catch (const std::exception& e) {
                logging::log_failure(spdlog::level::err, "A worker thread failed", e);
            } catch (...) {
                logging::log().error("A worker thread failed\nunknown error");
            }
            std::lock_guard lock(mutex_);
            *done = true;
        });
        workers_.push_back(Worker{std::move(thread), std::move(done)});
    }
    for (std::thread& t : ended) {
        t.join();
    }
}

bool WorkerThreads::sleep(double seconds) {
    std::unique_lock lock(mutex_);
    // Zero, negative, infinite or NaN seconds skip the wait but still report whether stop was
    // called.
    if (std::isfinite(seconds) && seconds > 0) {
        // Whole microseconds, at most some days: a longer wait would overflow the clock, and a
        // worker that wakes early only polls once more.
        const auto limit = std::chrono::microseconds(static_cast<long long>(std::min(seconds, 1e6) * 1e6));
        wake_.wait_for(lock, limit, [this] { return stopping_; });
    }
    return !stopping_;
}

void WorkerThreads::stop() {
    std::list<Worker> running;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The list is taken under the lock but joined without it: a finishing worker needs the
        // mutex to set its done flag. A second call finds the list empty.
        running.swap(workers_);
    }
    wake_.notify_all();
    for (Worker& w : running) {
        if (w.thread.joinable()) {
            w.thread.join();
        }
    }
}

} // namespace tracker
