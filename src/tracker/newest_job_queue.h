#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tracker {

// Work that the poll worker hands over (a map read, learning a look), run one job at a time on a
// thread of its own so that a slow recogniser never holds up the readings. A job handed over while
// one runs waits; a later one takes the waiting one's place, so they never pile up.
class NewestJobQueue : public std::enable_shared_from_this<NewestJobQueue> {
public:
    using Spawn = std::function<void(std::function<void()>)>;

    // `job_name` names the work in log lines ("automatic map read").
    NewestJobQueue(Spawn spawn, std::string job_name)
        : spawn_(std::move(spawn)), job_name_(std::move(job_name)) {}

    // Runs `job` on a new thread now, or after the job that runs now, in place of one that waits.
    // False when the job is dropped: once closed, or when no thread can be started (logged). Any
    // thread.
    bool submit(std::function<void()> job);
    // A job runs or waits (for checks and tests). Any thread.
    bool busy() const;
    // No job starts from now on; one that waits is dropped. Any thread.
    void close();

private:
    void _run_from(std::function<void()> job);

    Spawn spawn_;
    std::string job_name_;
    mutable std::mutex mutex_;
    bool running_ = false;
    bool closed_ = false;
    std::function<void()> waiting_;
};

} // namespace tracker
