/*
 * Starts worker threads, lets them pause and ends them within a bounded wait. The instance methods
 * forward to a shared part that holds the lock, the stop flag and the thread list, and each
 * running thread and handed-out function keeps that part alive. A thread marks itself done under
 * the lock, and the next spawn or stop joins it. Once stop has set the flag, spawning throws and
 * pauses return at once.
 */
#include "tracker/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/logging.h"

namespace tracker {
namespace {

std::atomic<int> threads_running_anywhere{0};

} // namespace

// What the threads share with the object that started them; each thread holds it, so it lives
// until the last of them has ended.
struct WorkerThreads::Shared : std::enable_shared_from_this<Shared> {
    // The flag lives apart from the list entry because stop() clears the list while a let-go
    // thread may still be running, and that thread sets the flag later.
    struct Worker {
        std::thread thread;
        // Written under `mutex` by the thread, which holds its own share of it.
        std::shared_ptr<bool> done = std::make_shared<bool>(false);
    };

    // Guards `stopping`, `workers` and the `done` flags.
    std::mutex mutex;
    std::condition_variable wake;  // pauses end early
    std::condition_variable ended; // a thread has ended
    bool stopping = false;
    std::list<Worker> workers;

    void spawn(std::function<void()> body) {
        std::vector<std::thread> finished;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                throw std::logic_error("the worker threads are stopped");
            }
            // Only threads already marked done are taken out, so the joins below wait for no more
            // than a thread's last few steps, and they run after the lock is released.
            for (auto it = workers.begin(); it != workers.end();) {
                if (*it->done) {
                    finished.push_back(std::move(it->thread));
                    it = workers.erase(it);
                } else {
                    ++it;
                }
            }
            Worker& worker = workers.emplace_back();
            // Counted before the thread exists, so the thread's own decrement cannot come first.
            // If the thread cannot be started, the catch below takes back both the count and the
            // list entry.
            ++threads_running_anywhere;
            try {
                worker.thread =
                    std::thread([self = shared_from_this(), done = worker.done, body = std::move(body)] {
                        // An exception that left a thread's function would end the whole process,
                        // so it is logged here and the thread still gets marked done.
                        try {
                            body();
                        } catch (const std::exception& e) {
                            logging::log_failure(spdlog::level::err, "A worker thread failed", e);
                        } catch (...) {
                            logging::log().error("A worker thread failed\nunknown error");
                        }
                        {
                            // spawn() holds this mutex until the handle is stored, so even a body
                            // that returns at once is not marked done before its list entry is
                            // complete.
                            std::lock_guard done_lock(self->mutex);
                            *done = true;
                        }
                        self->ended.notify_all();
                        --threads_running_anywhere;
                    });
            } catch (...) {
                --threads_running_anywhere;
                workers.pop_back();
                throw;
            }
        }
        for (std::thread& t : finished) {
            t.join();
        }
    }

    bool sleep(double seconds) {
        std::unique_lock lock(mutex);
        // NaN, infinite, zero and negative values skip the wait. 0.25 waits up to 250000
        // microseconds; 5e6 seconds is cut to 1e6, about 11.6 days.
        if (std::isfinite(seconds) && seconds > 0) {
            // Whole microseconds, at most some days: a longer wait would overflow the clock, and a
            // worker that wakes early only polls once more.
            const auto limit =
                std::chrono::microseconds(static_cast<long long>(std::min(seconds, 1e6) * 1e6));
            wake.wait_for(lock, limit, [this] { return stopping; });
        }
        return !stopping;
    }

    int stop(std::chrono::milliseconds limit) {
        std::vector<std::thread> finished;
        std::vector<std::thread> still_running;
        {
            std::unique_lock lock(mutex);
            stopping = true;
            wake.notify_all();
            ended.wait_for(lock, limit, [this] {
                return std::all_of(workers.begin(), workers.end(), [](const Worker& w) { return *w.done; });
            });
            // With three workers, one of them still reading at the limit, two are joined, one is
            // detached and 1 is returned. A second call finds the list empty and returns 0 without
            // waiting.
            for (Worker& w : workers) {
                (*w.done ? finished : still_running).push_back(std::move(w.thread));
            }
            workers.clear();
        }
        for (std::thread& t : finished) {
            t.join();
        }
        for (std::thread& t : still_running) {
            t.detach();
        }
        return static_cast<int>(still_running.size());
    }
};

WorkerThreads::WorkerThreads() : shared_(std::make_shared<Shared>()) {}

WorkerThreads::~WorkerThreads() {
    stop();
}

void WorkerThreads::spawn(std::function<void()> body) {
    shared_->spawn(std::move(body));
}

bool WorkerThreads::sleep(double seconds) {
    return shared_->sleep(seconds);
}

std::function<void(std::function<void()>)> WorkerThreads::spawner() const {
    return [shared = shared_](std::function<void()> body) { shared->spawn(std::move(body)); };
}

std::function<void(double)> WorkerThreads::sleeper() const {
    return [shared = shared_](double seconds) { shared->sleep(seconds); };
}

int WorkerThreads::stop(std::chrono::milliseconds limit) {
    return shared_->stop(limit);
}

int WorkerThreads::running_anywhere() {
    return threads_running_anywhere.load();
}

} // namespace tracker
